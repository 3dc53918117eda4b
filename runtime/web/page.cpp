// Where the web build runs.
#include "runtime/web/page.h"

#include <emscripten.h>

#include <cstdlib>

namespace runtime::web {

namespace {

// Both objects must exist: the test is for the page's globals, so node, which defines neither by
// default, gives 0.
EM_JS(int, haulway_in_page, (), { return typeof window === 'object' && typeof document === 'object' ? 1 : 0; });

// Resolved against the document's base, so a page at /game/index.html gives /game/services. The
// result is malloc'ed and belongs to the caller; lengthBytesUTF8 leaves out the terminator, hence
// the + 1.
EM_JS(char*, haulway_page_services_url, (), {
  if (typeof document !== 'object') return 0;
  var url = new URL('services', document.baseURI);
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return 0;
  var text = url.href;
  while (text.endsWith('/')) text = text.slice(0, -1);
  var size = lengthBytesUTF8(text) + 1;
  var out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});

}  // namespace

bool InPage() { return haulway_in_page() != 0; }

std::string PageServicesUrl() {
  char* url = haulway_page_services_url();
  if (!url) return {};
  std::string text(url);
  std::free(url);
  return text;
}

}  // namespace runtime::web
