/*
 * Creates the plug-ins and wires them up in one pass. Each object is owned by a member of
 * HostPlatform, while the Platform gets a plain pointer to it and its name in a list. Those
 * pointers therefore hold only as long as the HostPlatform lives.
 */
#include "host/plugins/host_platform.h"

#include "host/plugins/desktop_facilities.h"
#include "host/plugins/desktop_url_launcher.h"
#include "host/plugins/keychain_secure_storage.h"
#include "host/plugins/pictures_photo_album.h"
#include "host/plugins/qt_file_picker.h"
#include "host/plugins/qt_geolocation.h"
#include "host/plugins/qt_text_to_speech.h"

namespace {

// Interface is deduced from the owner and the slot, which must agree, so a plug-in can't land in a
// slot of another kind. The object is later deleted through Interface, which therefore needs a
// virtual destructor.
template<typename Interface, typename Impl>
Interface* registerPlugin(Platform& platform, std::unique_ptr<Interface>& owner, Interface* Platform::*slot,
                          const char* name, std::unique_ptr<Impl> plugin)
{
    owner = std::move(plugin);
    // Read from the owner, because the move has left `plugin` empty.
    platform.*slot = owner.get();
    platform.registered << QString::fromLatin1(name);
    return owner.get();
}

} // namespace

HostPlatform::HostPlatform()
{
    // The order of these calls is the order of the names in `registered`.
    Platform& p = m_platform;
    registerPlugin(p, m_filePicker, &Platform::filePicker, "file_selector", std::make_unique<QtFilePicker>());
    registerPlugin(p, m_secureStorage, &Platform::secureStorage, "secure_storage",
                   std::make_unique<KeychainSecureStorage>());
    registerPlugin(p, m_textToSpeech, &Platform::textToSpeech, "text_to_speech", std::make_unique<QtTextToSpeech>());
    registerPlugin(p, m_photoAlbum, &Platform::photoAlbum, "photo_album", std::make_unique<PicturesPhotoAlbum>());
    registerPlugin(p, m_geolocation, &Platform::geolocation, "geolocation", std::make_unique<QtGeolocation>());
    registerPlugin(p, m_permissions, &Platform::permissions, "permissions", std::make_unique<DesktopPermissions>());
    registerPlugin(p, m_shareSheet, &Platform::shareSheet, "share", std::make_unique<NoShareSheet>());
    registerPlugin(p, m_speechRecognition, &Platform::speechRecognition, "speech_recognition",
                   std::make_unique<NoSpeechRecognition>());
    registerPlugin(p, m_urlLauncher, &Platform::urlLauncher, "url_launcher", std::make_unique<DesktopUrlLauncher>());
}

// Members go in reverse order of declaration: m_platform with its pointers first, then the
// plug-ins they point to.
HostPlatform::~HostPlatform() = default;
