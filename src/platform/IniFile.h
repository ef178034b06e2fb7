#pragma once
// INI settings files with the rules of Windows profile files: section and key names
// match without regard to ASCII letter case, the first of repeated keys wins, names
// (in the file and as asked for) and values are trimmed, and a value in matching
// quotes reads without them. Unlike Windows, a repeated section adds its keys to
// the first. Text stays as the file's bytes (code page 936); nothing is converted.
// A change rewrites only the line of the key it changes (or adds one), so comments,
// lines without "=" and every other byte of the file come back as they were.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace irt {

struct IniValue {
    std::string Name;
    std::string Value;
};

// The contents of one INI file in memory.
class IniDocument {
public:
    IniDocument();
    ~IniDocument();
    IniDocument(IniDocument&&) noexcept;
    IniDocument& operator=(IniDocument&&) noexcept;

    // Replaces what is held by the parsed Text.
    void Parse(std::string_view Text);
    std::string Text() const;

    bool SectionExists(std::string_view Section) const;
    bool ValueExists(std::string_view Section, std::string_view Key) const;
    // The value as Windows reads it; nullopt when the key is missing.
    std::optional<std::string> Value(std::string_view Section, std::string_view Key) const;

    std::string ReadString(std::string_view Section, std::string_view Key, std::string_view Default) const;
    // Default when missing or not an integer ("$1F" and "0x1F" are hexadecimal).
    int32_t ReadInteger(std::string_view Section, std::string_view Key, int32_t Default) const;
    // An integer other than 0 is true; Default when missing or not an integer.
    bool ReadBool(std::string_view Section, std::string_view Key, bool Default) const;
    // Key names of the section in file order, each once.
    std::vector<std::string> ReadSection(std::string_view Section) const;
    // Each key of ReadSection with the value ReadString gives it.
    std::vector<IniValue> ReadSectionValues(std::string_view Section) const;
    std::vector<std::string> ReadSections() const;

    // Stores Value as given in the first line of the key (the one reads see), else
    // in a new line at the end of the section's first block, else in a new section
    // at the end. False, with nothing changed, for what one line cannot hold: a line
    // break anywhere, an empty name, "]" in the section, "=" in the key, or a key
    // that starts like a section or comment line.
    bool WriteString(std::string_view Section, std::string_view Key, std::string_view Value);
    // Removes every line of the key in the section.
    void DeleteKey(std::string_view Section, std::string_view Key);
    void EraseSection(std::string_view Section);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// An INI file on disk, opened anew for every access; every change is written back
// through a temporary file in the same folder. A missing or unreadable file reads as
// empty; writing creates it.
class IniFile {
public:
    // Mode, when given, is the permission of the file after every write.
    explicit IniFile(std::string FileName, std::optional<unsigned> Mode = std::nullopt);
    // The user's copy of a shipped file: reads come from UserFile when it exists,
    // else from ShippedFile; a change is written to UserFile, starting from what was
    // read, and makes its missing folders private to the user.
    static IniFile UserCopy(std::string UserFile, std::string ShippedFile,
                            std::optional<unsigned> Mode = std::nullopt);

    const std::string& FileName() const { return fileName_; }

    // The whole file, for callers that read many values at once; false when it is
    // missing or cannot be read (Doc is then empty).
    static bool Load(const std::string& FileName, IniDocument& Doc);
    IniDocument Load() const;

    bool SectionExists(std::string_view Section) const;
    bool ValueExists(std::string_view Section, std::string_view Key) const;
    std::string ReadString(std::string_view Section, std::string_view Key, std::string_view Default) const;
    int32_t ReadInteger(std::string_view Section, std::string_view Key, int32_t Default) const;
    bool ReadBool(std::string_view Section, std::string_view Key, bool Default) const;
    std::vector<std::string> ReadSection(std::string_view Section) const;
    std::vector<IniValue> ReadSectionValues(std::string_view Section) const;

    // False when the value cannot be stored, the file cannot be written, or it
    // exists but cannot be read (it is then left as it is).
    bool WriteString(std::string_view Section, std::string_view Key, std::string_view Value);
    bool WriteInteger(std::string_view Section, std::string_view Key, int32_t Value);
    // Written as "1" or "0".
    bool WriteBool(std::string_view Section, std::string_view Key, bool Value);
    bool DeleteKey(std::string_view Section, std::string_view Key);
    bool EraseSection(std::string_view Section);

private:
    const std::string& sourceFile() const;
    bool loadForChange(IniDocument& Doc) const;
    bool save(const IniDocument& Doc) const;
    std::string fileName_;
    std::string shippedFile_;
    std::optional<unsigned> mode_;
};

} // namespace irt
