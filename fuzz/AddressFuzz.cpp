// The browser's address rules on arbitrary text: no crash, and what they promise holds
// (a page title has no double bar, so an address item's first double bar is the one
// before its address; a tab caption is short).
#include "fuzz/FuzzCheck.h"
#include "browser/common/AddressRules.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    const int sy = provider.ConsumeIntegral<int>();
    const std::string titleBytes = provider.ConsumeRandomLengthString(4096);
    const std::string urlBytes = provider.ConsumeRemainingBytesAsString();
    const QString title = QString::fromUtf8(titleBytes.data(), static_cast<int>(titleBytes.size()));
    const QString url = QString::fromUtf8(urlBytes.data(), static_cast<int>(urlBytes.size()));

    check(!AddressRules::pageTitle(title).contains(AddressRules::DoubleBar));
    check(AddressRules::afterDoubleBar(AddressRules::addressItem(sy, title, url)) == url);
    check(AddressRules::tabCaption(title).size() <= 11 + 8);
    AddressRules::addressBarAddress(url);
    AddressRules::defaultAddressText(url);
    return 0;
}
