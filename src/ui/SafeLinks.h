#pragma once
// Addresses the program opens for the user, checked first: a help document only
// from inside the program's help folder, a web address only over http or https,
// an e-mail address only as a mail link.

#include <cstdint>
#include <functional>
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

// Said when no program opens an address (%s: the address), so that the user can
// open it by hand.
inline constexpr int32_t NoBrowserForLinkText = 402;
inline constexpr int32_t NoMailProgramText = 403;
// Opens Link through Open. Without a link, or when it does not open, a message
// (FailText) names Address. True when it opened.
bool OpenLinkOrSay(const std::optional<std::string>& Link, std::string_view Address, int32_t FailText,
                   const std::function<bool(const std::string&)>& Open);

} // namespace irt
