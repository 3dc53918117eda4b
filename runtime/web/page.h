// What the web build knows of where it runs: in a page (the browser) or
// under node, and the page's own addresses.
#pragma once

#include <string>

namespace runtime::web {

// True in a browser page, false under node.
bool InPage();
// The services/ folder beside the page, as an absolute http(s) URL without
// a trailing slash; empty under node or when the page is not served over http(s).
std::string PageServicesUrl();

}  // namespace runtime::web
