/*
 * Turns a failed file operation into a user message in two steps: ClassifyCardFileError reduces
 * errno and the Qt error to a class, and CardFileErrorMessage maps that class to its text.
 */
#include "sdcard/CardFileError.h"

#include <cerrno>

CardFileError ClassifyCardFileError(int osError, QFileDevice::FileError deviceError)
{
    switch (osError) {
    // Only zero reaches the second switch; any other number decides alone. EACCES with
    // ResourceError, for example, is AccessDenied.
    case 0:
        break;
    case ENOENT:
        return CardFileError::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EXDEV:
        return CardFileError::BadPath;
    case EMFILE:
    case ENFILE:
        return CardFileError::TooManyOpen;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return CardFileError::AccessDenied;
    case EBADF:
        return CardFileError::InvalidHandle;
    case ENOSPC:
#ifdef EDQUOT
    // Not every platform defines this number, hence the guard.
    case EDQUOT:
#endif
    case EFBIG:
    case EIO:
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
        return CardFileError::Silent;
    default:
        return CardFileError::Unspecified;
    }
    switch (deviceError) {
    case QFileDevice::ResourceError:
        return CardFileError::Silent;
    case QFileDevice::PermissionsError:
        return CardFileError::AccessDenied;
    default:
        return CardFileError::Unspecified;
    }
}

QString CardFileErrorMessage(CardFileError error)
{
    // With no default label, a compiler can warn when a new class lacks a case here.
    switch (error) {
    case CardFileError::Unspecified:
        return QStringLiteral("ERROR: An unspecified error occurred.");
    case CardFileError::FileNotFound:
        return QStringLiteral("ERROR: File not found");
    case CardFileError::BadPath:
        return QStringLiteral("ERROR: All or part of the path is invalid.");
    case CardFileError::TooManyOpen:
        return QStringLiteral("ERROR: The permitted number of open files has been exceeded.");
    case CardFileError::AccessDenied:
        return QStringLiteral("ERROR: The file could not be accessed.");
    case CardFileError::InvalidHandle:
        return QStringLiteral("ERROR: Inavlid file handle.");
    case CardFileError::Silent:
        break;
    }
    // Silent ends here with an empty string, which CSDConfig::ReportFileError takes as nothing to
    // show, though the failed operation still returns false.
    return {};
}
