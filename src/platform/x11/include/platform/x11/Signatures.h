// How an X application gets the signature the add-on knows it by.
//
// A process that owns a dock or panel is the Deskbar; the first application whose class is one of
// the browser classes is the browser; any other is "application/x-vnd.x11-" followed by its class,
// lower-cased, with every character but letters, digits, '.', '-' and '_' turned into '-' (the
// instance name stands in for a missing class, "unknown" for neither).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::x11 {

inline constexpr const char* kDeskbarSignature = "application/x-vnd.Be-TSKB";
inline constexpr const char* kBrowserSignature = "application/x-vnd.Be-NPOS";

// The classes taken for a browser when the user names none: Firefox (and its ESR and forks),
// Chromium, Chrome, Brave, Vivaldi, Opera, Epiphany, Falkon, Konqueror, qutebrowser and Midori.
std::vector<std::string> DefaultBrowserClasses();

// Whether the class (or, failing it, the instance) is one of `browsers`, ignoring case.
bool IsBrowserClass(std::string_view instance, std::string_view name,
                    const std::vector<std::string>& browsers);

// The signature of an ordinary application of this class.
std::string ClassSignature(std::string_view instance, std::string_view name);

}  // namespace platform::x11
