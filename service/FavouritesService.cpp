/*
 * Turns a request's method and raw target into a Reply. handle picks the page by its path and
 * parses the query for the lookup, filing and search pages, then hands it to find, file or search;
 * these check fields with the same length and error helpers before they ask the store. The filing
 * page's fields pass through readFilingRequest, which trims them, checks their lengths and fills
 * in the date from the service's today function when none is given. Each error becomes a page
 * through errorPage, with 400, 404 or 405 as its status.
 */
#include "FavouritesService.h"

#include "Pages.h"

#include <ctime>

namespace lzservice {

namespace {

// Fills allow, which the HTTP front turns into the Allow header that a 405 carries; the same list
// is also named in the page's text.
Reply methodNotAllowed(const char *allow)
{
    Reply reply;
    reply.status = 405;
    reply.allow = allow;
    reply.body = errorPage(405, std::string("这个网页只接受 ") + allow + " 请求。");
    return reply;
}

Reply badRequest(std::string_view message)
{
    Reply reply;
    reply.status = 400;
    reply.body = errorPage(400, message);
    return reply;
}

// Maps each query parse failure to a text for the user; None, and any value not listed, falls
// through to the generic text.
std::string queryErrorText(QueryError error)
{
    switch (error) {
    case QueryError::BadEscape: return "网址中的百分号编码有误。";
    case QueryError::BadUtf8: return "网址中的文字不是有效的 UTF-8 编码。";
    case QueryError::ControlCharacter: return "网址中含有控制字符。";
    case QueryError::TooManyKeys: return "网址中的参数太多。";
    case QueryError::RepeatedKey: return "网址中有重复的参数。";
    case QueryError::None: break;
    }
    return "请求有误。";
}

// Checks one field's length; fills `error` and returns false when it is too long.
bool withinLimit(const std::string &value, std::size_t limit, const char *label, std::string &error)
{
    // The limit counts UTF-8 characters, not bytes: a 500-character title in Chinese may take
    // about 1500 bytes and still pass.
    if (utf8Length(value) <= limit)
        return true;
    error = std::string(label) + "太长（最多 " + std::to_string(limit) + " 个字）。";
    return false;
}

} // namespace

bool isValidDate(std::string_view date)
{
    // The shape is checked first: exactly ten characters with dashes at offsets 4 and 7. The digit
    // loop then leaves only digits for the substrings, so stoi cannot throw.
    if (date.size() != 10 || date[4] != '-' || date[7] != '-')
        return false;
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (date[i] < '0' || date[i] > '9')
            return false;
    }
    const int year = std::stoi(std::string(date.substr(0, 4)));
    const int month = std::stoi(std::string(date.substr(5, 2)));
    const int day = std::stoi(std::string(date.substr(8, 2)));
    // The month range is checked before days[month - 1] is read, so the index stays within 0..11;
    // years before 1900 are refused.
    if (year < 1900 || month < 1 || month > 12 || day < 1)
        return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian leap rule: 2000-02-29 passes because 2000 is divisible by 400. 1900-02-29 and
    // 2023-02-29 fail, because their last day is 28.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int last = month == 2 && leap ? 29 : days[month - 1];
    return day <= last;
}

std::string normalisedPassword(std::string_view password)
{
    return trimBlanks(password);
}

bool readFilingRequest(const ParsedQuery &query, const std::string &today, FilingRequest &out,
                       std::string &error)
{
    // A query that failed to parse is reported before any field is read.
    if (!query.ok()) {
        error = queryErrorText(query.error);
        return false;
    }
    FilingRequest request;
    request.favourite.title = trimBlanks(query.value("ss_title"));
    request.favourite.address = trimBlanks(query.value("ss_addr"));
    request.favourite.category = trimBlanks(query.value("ss_class"));
    request.password = normalisedPassword(query.value("ss_check"));
    const std::string date = query.value("ss_date");

    // Lengths are checked on the raw values, before trimming, so blanks around a field count
    // against its limit; sql and bs are only checked, never kept.
    if (!withinLimit(query.value("ss_title"), FieldLimits::title, "标题", error)
        || !withinLimit(query.value("ss_addr"), FieldLimits::address, "网址", error)
        || !withinLimit(query.value("ss_class"), FieldLimits::category, "分类", error)
        || !withinLimit(query.value("ss_check"), FieldLimits::password, "加密密码", error)
        || !withinLimit(query.value("sql"), FieldLimits::extra, "参数 sql ", error)
        || !withinLimit(query.value("bs"), FieldLimits::extra, "参数 bs ", error))
        return false;
    if (request.favourite.address.empty()) {
        error = "没有要收藏的网址。";
        return false;
    }
    // No date means the caller's today; a given date must be a real calendar date.
    if (date.empty()) {
        request.favourite.date = today;
    } else if (isValidDate(date)) {
        request.favourite.date = date;
    } else {
        error = "日期应写作 yyyy-MM-dd，例如 2024-05-01。";
        return false;
    }
    // out is written only on success, so a caller's FilingRequest is untouched after any failure.
    out = std::move(request);
    return true;
}

PageKind pageKind(std::string_view target)
{
    // The query is cut off before the comparison and case is ignored, so "/INTERNET.ASP?x=1"
    // counts as a filing page.
    const std::string_view path = target.substr(0, target.find('?'));
    if (equalsIgnoringCase(path, "/Internet.asp"))
        return PageKind::Filing;
    if (equalsIgnoringCase(path, "/findSubmit.asp"))
        return PageKind::Lookup;
    return PageKind::Other;
}

FavouritesService::FavouritesService(FavouritesStore &store, std::function<std::string()> today)
    : store_(store), today_(std::move(today))
{
}

Reply FavouritesService::handle(std::string_view method, std::string_view target)
{
    if (method != "GET" && method != "HEAD")
        return methodNotAllowed("GET, HEAD");

    const std::size_t mark = target.find('?');
    const std::string_view path = target.substr(0, mark);
    const std::string_view rawQuery =
        mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);

    // Only the exact root path redirects; the other paths are matched ignoring case.
    if (path == "/") {
        Reply reply;
        reply.status = 302;
        reply.location = "/Find.asp";
        return reply;
    }
    // The start page ignores its query ("?bs=1&sql=2006-03-30" and whatever else comes).
    if (equalsIgnoringCase(path, "/Find.asp")) {
        Reply reply;
        reply.body = startPage();
        return reply;
    }
    if (equalsIgnoringCase(path, "/findSubmit.asp"))
        return find(parseQuery(rawQuery));
    if (equalsIgnoringCase(path, "/Internet.asp")) {
        // A HEAD (a link checker, a prefetch) must not file what it only asks about.
        if (method != "GET")
            return methodNotAllowed("GET");
        return file(parseQuery(rawQuery));
    }
    if (equalsIgnoringCase(path, "/search.asp"))
        return search(parseQuery(rawQuery));

    Reply reply;
    reply.status = 404;
    reply.body = errorPage(404, "没有这个网页。");
    return reply;
}

Reply FavouritesService::health()
{
    Reply reply;
    // privateData makes the front send no-store, so a health answer is never cached.
    reply.privateData = true;
    if (store_.answers()) {
        reply.body = "ok\n";
    } else {
        reply.status = 503;
        reply.body = "database unavailable\n";
    }
    return reply;
}

Reply FavouritesService::find(const ParsedQuery &query)
{
    if (!query.ok())
        return badRequest(queryErrorText(query.error));
    std::string error;
    if (!withinLimit(query.value("strcheck"), FieldLimits::password, "加密密码", error))
        return badRequest(error);

    // One more than shown tells whether the list was cut.
    auto found = store_.find(normalisedPassword(query.value("strcheck")), kMaxListed + 1);
    // The store is asked for kMaxListed + 1 = 1001 entries; getting 1001 back sets more, and the
    // list is cut back to 1000.
    const bool more = found.size() > kMaxListed;
    if (more)
        found.resize(kMaxListed);

    Reply reply;
    reply.privateData = true;
    // An empty result gets its own page rather than an empty list.
    reply.body = found.empty() ? noFavouritesPage() : favouritesPage(found, more);
    return reply;
}

Reply FavouritesService::file(const ParsedQuery &query)
{
    FilingRequest request;
    std::string error;
    if (!readFilingRequest(query, today_(), request, error))
        return badRequest(error);

    const auto result = store_.file(request.favourite, request.password);
    Reply reply;
    reply.privateData = true;
    // The store's AlreadyFiled result changes only the page's wording; the favourite is shown
    // either way.
    reply.body = filedPage(request.favourite, result == FavouritesStore::FileResult::AlreadyFiled);
    return reply;
}

Reply FavouritesService::search(const ParsedQuery &query)
{
    if (!query.ok())
        return badRequest(queryErrorText(query.error));
    // An engine name the lookup does not know is a 400, so the redirect only goes to an engine it
    // returns.
    const SearchEngine *engine = findSearchEngine(query.value("se"));
    if (!engine)
        return badRequest("没有这个搜索引擎。");
    const std::string text = trimBlanks(query.value("q"));
    std::string error;
    if (!withinLimit(text, FieldLimits::search, "搜索内容", error))
        return badRequest(error);

    Reply reply;
    reply.status = 302;
    // Empty search text sends the user to the engine's home page; otherwise the percent-encoded
    // text is appended to the engine's query prefix.
    reply.location = text.empty() ? std::string(engine->home) : engine->query + percentEncode(text);
    return reply;
}

std::string localDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r keeps concurrent calls from sharing one static buffer; the 16-byte buffer holds
    // the 10 characters and the terminator.
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

} // namespace lzservice
