#pragma once

#include <QFileDevice>
#include <QString>

// Why reading or writing an opened card file failed, in the classes the user
// is told about; the remaining causes fail silently.
enum class CardFileError {
    Unspecified,   // "ERROR: An unspecified error occurred."
    FileNotFound,  // "ERROR: File not found"
    BadPath,       // "ERROR: All or part of the path is invalid."
    TooManyOpen,   // "ERROR: The permitted number of open files has been exceeded."
    AccessDenied,  // "ERROR: The file could not be accessed."
    InvalidHandle, // "ERROR: Inavlid file handle."
    Silent,        // disk full, hardware error, sharing violation and the like: no message
};

// The class of an operating-system error number (errno, 0 for none). With no
// number the device's own error decides: a resource error is a full disk,
// a permission error a denied access, anything else unspecified.
CardFileError ClassifyCardFileError(int osError, QFileDevice::FileError deviceError);

// The message for a class; empty for Silent.
QString CardFileErrorMessage(CardFileError error);
