#pragma once
// The addresses of our own documentation pages. They are compiled into the program and served
// read-only by a small web server on 127.0.0.1, started on first use; VANTREL_DOCS_URL (an
// http or https address) points them at another site instead. GUI thread (the server lives
// on the thread that first asks).

#include <QString>

namespace vantrelcore {

class VTLDocsPageUrl {
public:
    // The site's root, ending in "/".
    static QString root();
    // The tutorial's first page.
    static QString tutorial_start();
    // The cloud set-up guide. A function, not a constant: the address holds the built-in
    // server's port, which is known only once the server listens.
    static QString CLOUD_ACTIVATION();
    // The page on joining worksheets.
    static QString join_help();

    // The base all pages hang under, ending in "/": VANTREL_DOCS_URL when it is set to an http
    // or https address, else the built-in server's (started now when it does not run yet).
    // Empty when the server cannot listen.
    static QString base();
    // The built-in server's port; 0 before it runs.
    static quint16 server_port();
};

}  // namespace vantrelcore
