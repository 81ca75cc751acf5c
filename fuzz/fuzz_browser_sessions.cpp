// Runs the browsers' session readers over arbitrary bytes: the Firefox
// "mozLz40" decoder and session JSON reader, and the Chromium SNSS reader.
// Every read must end without a fault, and nothing may come out of
// nothing: each tab stands for bytes of the input.

#include "collect/BrowserStores.h"

#include <cstdint>
#include <cstdlib>

using namespace pintaro;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));

    if (const std::optional<QByteArray> json = DecodeMozLz4(bytes)) {
        const QList<TOpenTab> tabs = FirefoxSessionTabs(*json);
        Check(tabs.size() <= json->size());
    }
    Check(FirefoxSessionTabs(bytes).size() <= bytes.size());

    const QList<TOpenTab> tabs = ChromiumSessionTabs(bytes);
    // A tab needs at least one navigation command of a dozen bytes.
    Check(tabs.size() * 12 <= bytes.size());
    for (const TOpenTab &tab : tabs)
        Check(tab.Url.size() + tab.Title.size() <= bytes.size());
    return 0;
}
