// The platform's INI reader on arbitrary bytes (UTF-8, GBK or neither): no crash, and
// every section it lists answers the look-ups it promises.
#include "fuzz/FuzzCheck.h"
#include "platform/IniFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    IniFile ini;
    ini.parse(QByteArray(reinterpret_cast<const char *>(data), static_cast<int>(size)));
    for (const QString &section : ini.sections()) {
        // Names compare without regard to case.
        check(ini.contains(section, QStringLiteral("version")) == ini.contains(section.toUpper(), QStringLiteral("VERSION")));
        const QString value = ini.value(section, QStringLiteral("url"), QStringLiteral("\x01"));
        check(value == QStringLiteral("\x01") || ini.contains(section, QStringLiteral("url")));
    }
    return 0;
}
