#include "platform/CurlLibrary.h"

#include <QLibrary>
#include <QMutex>

#include <memory>
#include <vector>

namespace {

const QString defaultFileName = QStringLiteral("libcurl.so.4");

QMutex mutex;
QString fileName = defaultFileName;
const CurlLibrary *loaded = nullptr;

// A library once started is never unloaded: libcurl's global state and the
// TLS library under it stay for the life of the process. Kept here, with its
// functions, even when a test has another file loaded after it.
struct Kept {
    std::unique_ptr<QLibrary> library;
    CurlLibrary functions;
};
auto *const kept = new std::vector<std::unique_ptr<Kept>>;

template<typename Function>
bool resolve(QLibrary &library, const char *name, Function *function, QString *error)
{
    *function = reinterpret_cast<Function>(library.resolve(name));
    if (!*function)
        *error = QStringLiteral("the FTP library %1 has no function %2").arg(fileName, QLatin1String(name));
    return *function != nullptr;
}

} // namespace

const CurlLibrary *CurlLibrary::get(QString *error)
{
    QMutexLocker lock(&mutex);
    if (loaded)
        return loaded;
    auto entry = std::make_unique<Kept>();
    entry->library = std::make_unique<QLibrary>(fileName);
    QLibrary &library = *entry->library;
    if (!library.load()) {
        *error = QStringLiteral("the FTP library %1 cannot be loaded: %2").arg(fileName, library.errorString());
        return nullptr;
    }
    CurlLibrary &functions = entry->functions;
    const bool resolved = resolve(library, "curl_global_init", &functions.global_init, error)
        && resolve(library, "curl_easy_init", &functions.easy_init, error)
        && resolve(library, "curl_easy_setopt", &functions.easy_setopt, error)
        && resolve(library, "curl_easy_perform", &functions.easy_perform, error)
        && resolve(library, "curl_easy_getinfo", &functions.easy_getinfo, error)
        && resolve(library, "curl_easy_cleanup", &functions.easy_cleanup, error)
        && resolve(library, "curl_easy_strerror", &functions.easy_strerror, error);
    if (!resolved) {
        // Nothing of it ran yet, so it may go again.
        library.unload();
        return nullptr;
    }
    // Once per process before any handle, and never while another thread
    // starts: this lock is the only way in.
    const CURLcode code = functions.global_init(CURL_GLOBAL_DEFAULT);
    kept->push_back(std::move(entry));  // it may have begun to start: it stays
    if (code != CURLE_OK) {
        *error = QStringLiteral("the FTP library %1 could not start: %2")
                     .arg(fileName, QString::fromUtf8(functions.easy_strerror(code)));
        return nullptr;
    }
    loaded = &functions;
    return loaded;
}

void CurlLibrary::setFileName(const QString &name)
{
    QMutexLocker lock(&mutex);
    fileName = name.isEmpty() ? defaultFileName : name;
    // The functions handed out so far stay valid for the clients holding them.
    loaded = nullptr;
}
