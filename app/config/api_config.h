#pragma once
// Every server address derives from one host setting. The host is a deployment setting,
// looked up once (see resolveHost); tests point it at their own server with setHost.
#include "app_export.h"

#include <QString>

class APP_EXPORT ApiConfig {
public:
    // Used when neither the environment nor a configuration file names a host.
    static constexpr const char* defaultHost = "https://localhost:8443";

    // An origin such as "https://dispatch.example.com", without a trailing slash.
    static QString host();
    static QString apiBase();    // host + "/api"
    static QString uploadBase(); // host + "/uploads"
    static QString wsBase();     // host with its scheme http(s) replaced by ws(s)
    // The absolute address of a file path stored by the server.
    static QString fileUrl(const QString& path);

    static void setHost(const QString& host);
    // VARDELO_API_HOST, else "host" in the [api] section of api.ini in the user's
    // configuration folder, else of api.ini beside the executable, else defaultHost.
    static QString resolveHost();
    // A host setting cleaned up (blanks and trailing slashes removed); empty when it is
    // not an http(s) origin.
    static QString normalizeHost(const QString& value);
    static QString userConfigFile();
};
