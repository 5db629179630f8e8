/*
 * Defines the destructors of nine abstract platform interfaces, which run last when an
 * implementation is destroyed.
 */
#include "platform/platform.h"

FilePicker::~FilePicker() = default;
SecureStorage::~SecureStorage() = default;
TextToSpeech::~TextToSpeech() = default;
PhotoAlbum::~PhotoAlbum() = default;
Geolocation::~Geolocation() = default;
Permissions::~Permissions() = default;
ShareSheet::~ShareSheet() = default;
SpeechRecognition::~SpeechRecognition() = default;
UrlLauncher::~UrlLauncher() = default;
