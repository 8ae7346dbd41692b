/*
 * Picks the translated sentence for a failure and, for the failures tied to a server, puts the
 * host into it.
 */
#include "update/ui/updateerrortext.h"

#include "settings/translations.h"

namespace pellmara {

// The texts are read at the call, so the result is in the language set at that moment and does not
// change with it later.
std::string UpdateErrorText(const Translations& localization, const UpdateError& error) {
    const LocaleTexts& texts = localization.Texts();
    switch (error.Failure) {
    case UpdateFailure::UpdatesOff:
        return texts.updatesOff;
    case UpdateFailure::Unreachable:
        return FormatText(texts.updateUnreachable, error.Host);
    case UpdateFailure::CheckFailed:
        return FormatText(texts.updateCheckFailed, error.Host);
    case UpdateFailure::NoManifest:
        return FormatText(texts.updateNoManifest, error.Host);
    case UpdateFailure::NoVersion:
        return FormatText(texts.updateNoVersion, error.Host);
    case UpdateFailure::DownloadFailed:
        return FormatText(texts.updateDownloadFailed, error.Host);
    case UpdateFailure::UnpackFailed:
        return texts.updateUnpackFailed;
    case UpdateFailure::NoSetup:
        return texts.updateNoSetup;
    case UpdateFailure::NoPublisherKey:
        return texts.updatePublisherKeyMissing;
    case UpdateFailure::NoSignature:
        return texts.updateNotSigned;
    case UpdateFailure::BadSignature:
        return texts.updateBadSignature;
    }
    // Reached only by a value without a case above. As the switch has no default, a compiler can
    // warn when a new UpdateFailure is not handled here.
    return {};
}

} // namespace pellmara
