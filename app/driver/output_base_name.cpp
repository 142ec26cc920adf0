#include "app/driver/output_base_name.h"

String outputBaseName(const String& inputName) {
    // Only the file-name part may lose an extension: a '.' in a folder name must not send the
    // outputs into another folder under a shortened name.
    int fileNameStart = 0;
    for (int i = 0; i < inputName.length(); ++i) {
        Byte c = inputName[i];
#ifdef _WIN32
        bool separator = c == '/' || c == '\\' || c == ':';
#else
        bool separator = c == '/';
#endif
        if (separator)
            fileNameStart = i + 1;
    }
    for (int i = inputName.length() - 1; i >= fileNameStart; --i) {
        if (inputName[i] == '.')
            return inputName.subString(0, i);
    }
    return inputName;
}
