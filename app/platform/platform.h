#pragma once
// The facilities the host provides. The host fills all nine in a fixed order; tests fill fakes.
// Camera, push, the phone's album and video playback have no implementation on the desktop;
// their callers fail cleanly.
#include "app_export.h"
#include "platform/device_album.h"
#include "platform/file_picker.h"
#include "platform/geolocation.h"
#include "platform/permissions.h"
#include "platform/photo_album.h"
#include "platform/secure_storage.h"
#include "platform/share_sheet.h"
#include "platform/speech_recognition.h"
#include "platform/text_to_speech.h"
#include "platform/url_launcher.h"
#include "platform/video_playback.h"

#include <QStringList>

class CameraChannel;

struct APP_EXPORT Platform {
    FilePicker* filePicker = nullptr;
    SecureStorage* secureStorage = nullptr;
    TextToSpeech* textToSpeech = nullptr;
    PhotoAlbum* photoAlbum = nullptr;
    Geolocation* geolocation = nullptr;
    Permissions* permissions = nullptr;
    ShareSheet* shareSheet = nullptr;
    SpeechRecognition* speechRecognition = nullptr;
    UrlLauncher* urlLauncher = nullptr;
    // The native camera plug-in's channel. No plug-in serves it on the desktop, so the host
    // leaves it empty and AppContext::cameraChannel() answers a channel that fails every call.
    CameraChannel* camera = nullptr;
    // The device's photo album. Nothing serves it on the desktop either: the host leaves it
    // empty and AppContext::deviceAlbum() answers one that fails every call.
    DeviceAlbum* deviceAlbum = nullptr;
    // Video playback. Nothing serves it on the desktop: the host leaves it empty and
    // AppContext::videoPlayback() answers one whose set-up fails.
    VideoPlayback* videoPlayback = nullptr;
    // Names of the registered plug-ins, in registration order.
    QStringList registered;
};
