#ifndef __linux__
#error "https_linux.cpp is for Linux only"
#endif
#include "platform/https.h"
#include "platform/https_hops.h"

#include <curl/curl.h>
#include <algorithm>
#include <memory>

#include "base/text.h"
#include "platform/shared_library_linux.h"

namespace platform {

namespace {

// The libcurl functions used here, found in the library when first needed.
struct Curl {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_url) url;
    decltype(&::curl_url_cleanup) url_cleanup;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_url_get) url_get;
    decltype(&::curl_free) free;
};

base::Result<Curl> loadCurl()
{
    auto lib = SharedLibrary::open("libcurl.so.4");
    if (!lib)
        return base::fail(lib.error());
    Curl c{};
    lib->bind(c.global_init, "curl_global_init");
    lib->bind(c.easy_init, "curl_easy_init");
    lib->bind(c.easy_cleanup, "curl_easy_cleanup");
    lib->bind(c.easy_setopt, "curl_easy_setopt");
    lib->bind(c.easy_getinfo, "curl_easy_getinfo");
    lib->bind(c.easy_perform, "curl_easy_perform");
    lib->bind(c.easy_strerror, "curl_easy_strerror");
    lib->bind(c.slist_append, "curl_slist_append");
    lib->bind(c.slist_free_all, "curl_slist_free_all");
    lib->bind(c.url, "curl_url");
    lib->bind(c.url_cleanup, "curl_url_cleanup");
    lib->bind(c.url_set, "curl_url_set");
    lib->bind(c.url_get, "curl_url_get");
    lib->bind(c.free, "curl_free");
    if (!lib->missing().empty())
        return base::fail("libcurl.so.4 lacks " + lib->missing());
    if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return base::fail("cannot start libcurl");
    return c;
}

// Loaded once per process, by whichever thread asks first.
const base::Result<Curl>& curlLibrary()
{
    static const base::Result<Curl> loaded = loadCurl();
    return loaded;
}

struct Transfer {
    const Curl* api = nullptr;
    CURL* curl = nullptr;
    const BodySink* take = nullptr;
    bool statusSeen = false;
    long status = 0;
    bool passBody = false; // the answer is a 200: its body goes to take
    bool stopped = false;  // take had enough
};

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    size_t len = size * count;
    if (!t->statusSeen) {
        t->statusSeen = true;
        t->api->easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &t->status);
        t->passBody = t->status == 200;
    }
    if (!t->passBody)
        return 0; // a redirect's or a refusal's body is never read
    if (!(*t->take)(std::string_view(data, len))) {
        t->stopped = true;
        return 0;
    }
    return len;
}

struct CurlFree {
    const Curl* api;
    void operator()(CURL* c) const { api->easy_cleanup(c); }
};
struct ListFree {
    const Curl* api;
    void operator()(curl_slist* l) const { api->slist_free_all(l); }
};

base::Result<HopAnswer> exchangeOnce(const HttpGet& request, const std::string& address,
                                     HttpsClock::time_point deadline, const BodySink& take)
{
    const auto& loaded = curlLibrary();
    if (!loaded)
        return base::fail(loaded.error());
    const Curl& api = *loaded;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - HttpsClock::now());
    if (left.count() <= 0)
        return base::fail("timed out after " + std::to_string(request.timeLimit.count()) + " ms");
    std::unique_ptr<CURL, CurlFree> curl(api.easy_init(), CurlFree{&api});
    if (!curl)
        return base::fail("cannot start an HTTP request");
    CURL* c = curl.get();
    char errorText[CURL_ERROR_SIZE] = {};
    std::unique_ptr<curl_slist, ListFree> headers(nullptr, ListFree{&api});
    for (const auto& [name, value] : request.headers) {
        curl_slist* grown = api.slist_append(headers.get(), (name + ": " + value).c_str());
        if (!grown)
            return base::fail("cannot start an HTTP request");
        (void)headers.release();
        headers.reset(grown);
    }

    Transfer t;
    t.api = &api;
    t.curl = c;
    t.take = &take;
    api.easy_setopt(c, CURLOPT_URL, address.c_str());
    api.easy_setopt(c, CURLOPT_USERAGENT, request.userAgent.c_str());
    if (headers)
        api.easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    // Redirects are followed by followRedirects, which checks each before it goes.
    api.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    const char* schemes = request.allowPlainHttp ? "http,https" : "https";
#if LIBCURL_VERSION_NUM >= 0x075500
    api.easy_setopt(c, CURLOPT_PROTOCOLS_STR, schemes);
#else
    (void)schemes;
    long mask = request.allowPlainHttp ? (CURLPROTO_HTTP | CURLPROTO_HTTPS) : CURLPROTO_HTTPS;
    api.easy_setopt(c, CURLOPT_PROTOCOLS, mask);
#endif
    api.easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(1, left.count())));
    api.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    api.easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    api.easy_setopt(c, CURLOPT_WRITEDATA, &t);

    CURLcode rc = api.easy_perform(c);
    bool cutShort = rc == CURLE_WRITE_ERROR && (t.stopped || !t.passBody);
    if (rc != CURLE_OK && !cutShort)
        return base::fail(errorText[0] ? errorText : api.easy_strerror(rc));
    HopAnswer answer;
    api.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
    char* next = nullptr;
    if (api.easy_getinfo(c, CURLINFO_REDIRECT_URL, &next) == CURLE_OK && next)
        answer.location = next; // already made absolute against address
    return answer;
}

} // namespace

base::Status httpGet(const HttpGet& request, const BodySink& take)
{
    return followRedirects(request, take, [&](const std::string& address, HttpsClock::time_point deadline,
                                              const BodySink& sink) { return exchangeOnce(request, address, deadline, sink); });
}

std::optional<UrlOrigin> urlOrigin(const std::string& address)
{
    const auto& loaded = curlLibrary();
    if (!loaded)
        return std::nullopt;
    const Curl& api = *loaded;
    std::unique_ptr<CURLU, decltype(api.url_cleanup)> u(api.url(), api.url_cleanup);
    if (!u || api.url_set(u.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    auto part = [&](CURLUPart which, unsigned flags) -> std::optional<std::string> {
        char* text = nullptr;
        if (api.url_get(u.get(), which, &text, flags) != CURLUE_OK || !text)
            return std::nullopt;
        std::string out = base::lower(text);
        api.free(text);
        return out;
    };
    auto scheme = part(CURLUPART_SCHEME, 0);
    auto host = part(CURLUPART_HOST, 0);
    auto port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || host->empty())
        return std::nullopt;
    return UrlOrigin{*scheme, *host, port.value_or("")};
}

} // namespace platform
