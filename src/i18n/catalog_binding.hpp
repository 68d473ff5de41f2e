#pragma once
// What one platform needs to have gettext read a given language's catalog
// from a given folder, and what its desktop says the player reads.
#include <filesystem>
#include <string>
#include <vector>

namespace i18n {

// The language the desktop asks for, among `catalogs` (ZELQUIN_LANGUAGE
// first): the environment on Linux, GetUserPreferredUILanguages on Windows.
std::string desktop_language(const std::vector<std::string>& catalogs);

// Points gettext's domain at `locale_folder` and makes `code` the language it
// answers in, whatever the process's locale (which may well be "C").
void bind_catalog(const std::filesystem::path& locale_folder, const std::string& code);

}  // namespace i18n
