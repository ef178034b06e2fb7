#pragma once
// Addresses the program opens for the user, checked first: a help document only
// from inside the program's help folder, a web address only over http or https,
// an e-mail address only as a mail link.

#include <optional>
#include <string>
#include <string_view>

namespace irt {

// The real path of help document Name (a UI text an update can replace) below
// AppPath "Help"; nullopt when it names no file inside that folder.
std::optional<std::string> HelpDocumentPath(std::string_view Name);
// The address trimmed, when it starts with "http://" or "https://" (any case) and
// holds no blank or control character.
std::optional<std::string> WebLink(std::string_view Address);
// "mailto:" + the trimmed address; nullopt when it is empty or holds a blank,
// control character, "?" or "&" (nothing but the address may reach the mail program).
std::optional<std::string> MailLink(std::string_view Address);

} // namespace irt
