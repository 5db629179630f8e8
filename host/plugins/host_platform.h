#pragma once
// The nine plug-ins of the desktop program, owned here and registered into one Platform in a
// fixed order. Camera, push, the phone's album and video playback have none.
#include "platform/platform.h"

#include <memory>

class HostPlatform {
public:
    HostPlatform();
    ~HostPlatform();
    HostPlatform(const HostPlatform&) = delete;
    HostPlatform& operator=(const HostPlatform&) = delete;

    Platform& platform() { return m_platform; }

private:
    std::unique_ptr<FilePicker> m_filePicker;
    std::unique_ptr<SecureStorage> m_secureStorage;
    std::unique_ptr<TextToSpeech> m_textToSpeech;
    std::unique_ptr<PhotoAlbum> m_photoAlbum;
    std::unique_ptr<Geolocation> m_geolocation;
    std::unique_ptr<Permissions> m_permissions;
    std::unique_ptr<ShareSheet> m_shareSheet;
    std::unique_ptr<SpeechRecognition> m_speechRecognition;
    std::unique_ptr<UrlLauncher> m_urlLauncher;
    Platform m_platform;
};
