#pragma once

#include <QString>

#include <curl/curl.h>

// The few libcurl functions the FTP client calls, taken from the shared
// library the first time a program needs them instead of at start-up: libcurl
// brings its TLS, SSH, LDAP and IDN libraries along, megabytes that a browser
// showing its first page never uses.
struct CurlLibrary {
    CURLcode (*global_init)(long flags) = nullptr;
    CURL *(*easy_init)() = nullptr;
    // Variadic as in libcurl: pass long, char *, curl_off_t, function and
    // data pointers exactly as its documentation asks for each option.
    CURLcode (*easy_setopt)(CURL *handle, CURLoption option, ...) = nullptr;
    CURLcode (*easy_perform)(CURL *handle) = nullptr;
    CURLcode (*easy_getinfo)(CURL *handle, CURLINFO info, ...) = nullptr;
    void (*easy_cleanup)(CURL *handle) = nullptr;
    const char *(*easy_strerror)(CURLcode code) = nullptr;

    // The functions of a loaded and initialised libcurl, loaded once per
    // process and safe to ask for from any thread; nullptr, with the reason in
    // error, when the library cannot be loaded (the next call tries again).
    // What it returns stays valid for the life of the process.
    static const CurlLibrary *get(QString *error);

    // For tests: the file to load instead of "libcurl.so.4" (an empty name
    // restores it); the next get() loads that file.
    static void setFileName(const QString &fileName);
};
