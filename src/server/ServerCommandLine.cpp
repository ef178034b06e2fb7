/*
 * Turns the server's argument list into a TCommandLine, reading options in turn with Reader, which
 * moves its index onto each option's value and writes the first problem into the caller's Error;
 * an unknown option or a bad value stops parsing with nullopt. Numbers must be plain decimal
 * digits within a range set per option. InitUpdateFolder writes a commented sample update list
 * into a folder, never over a list already there.
 */
#include "server/ServerCommandLine.h"

#include <filesystem>

#include "platform/AtomicFile.h"

namespace irt::server {

// Only 1 to 12 decimal digits pass, so no sign or space; twelve digits keep v below 10^12, far
// from overflowing long long. Example: "65536" with range 0 to 65535 gives nullopt.
std::optional<long long> StrictNumber(const std::string& Text, long long Low, long long High) {
    if (Text.empty() || Text.size() > 12) return std::nullopt;
    long long v = 0;
    for (char c : Text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v < Low || v > High) return std::nullopt;
    return v;
}

namespace {

struct Reader {
    const std::vector<std::string>& Args;
    size_t I = 0;
    std::string& Error;
    bool more() const { return I < Args.size(); }
    std::optional<std::string> value(const std::string& option) {
        if (I + 1 >= Args.size()) {
            Error = option + " needs a value";
            return std::nullopt;
        }
        return Args[++I];
    }
    template <class T>
    bool number(const std::string& option, long long low, long long high, T& out) {
        auto text = value(option);
        if (!text) return false;
        auto v = StrictNumber(*text, low, high);
        if (!v) {
            Error = option + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                    ", not \"" + *text + "\"";
            return false;
        }
        // The caller's range is checked before the conversion to T.
        out = T(*v);
        return true;
    }
    bool text(const std::string& option, std::string& out) {
        auto v = value(option);
        if (v) out = *v;
        return bool(v);
    }
};

// Handles the connection limits; for any other option known turns false and the result is true, so
// that the caller alone reports it as unknown.
bool limitOption(Reader& r, const std::string& a, TConnectionLimits& l, bool& known) {
    known = true;
    if (a == "--workers") return r.number(a, 1, 1024, l.Workers);
    if (a == "--per-address") return r.number(a, 1, 100000, l.PerAddress);
    if (a == "--max-connections") return r.number(a, 1, 100000, l.MaxConnections);
    if (a == "--request-deadline") {
        long long s = 0;
        if (!r.number(a, 1, 3600, s)) return false;
        l.RequestDeadline = std::chrono::seconds(s);
        return true;
    }
    known = false;
    return true;
}

} // namespace

std::optional<TCommandLine> ParseCommandLine(const std::vector<std::string>& Args, std::string& Error) {
    TCommandLine c;
    Reader r{Args, 0, Error};
    for (; r.more(); ++r.I) {
        const std::string a = Args[r.I];
        bool ok = true, known = true;
        if (a == "--host") ok = r.text(a, c.Host);
        else if (a == "--port") ok = r.number(a, 0, 65535, c.Port);
        else if (a == "--data") ok = r.text(a, c.Data);
        else if (a == "--update") ok = r.text(a, c.Update);
        else if (a == "--fault") ok = r.text(a, c.Fault);
        else if (a == "--log") ok = r.text(a, c.LogFile);
        else if (a == "--add-user") ok = r.text(a, c.AddUser);
        else if (a == "--add-admin") ok = r.text(a, c.AddAdmin);
        else if (a == "--guest-type") ok = r.number(a, 0, 0x7FFFFFFF, c.GuestType);
        else if (a == "--keygen") ok = r.text(a, c.KeygenFile);
        else if (a == "--init-update") c.InitUpdate = true;
        else if (a == "--behind-proxy") c.BehindProxy = true;
        else if (a == "--sign") {
            // Sign takes three values in a row; a missing one ends parsing with its error.
            for (int k = 0; k < 3 && ok; ++k) {
                std::string v;
                ok = r.text(a, v);
                c.Sign.push_back(v);
            }
        } else if (a == "--browse-all") {
            int guest = 0;
            std::string on;
            ok = r.number(a, 0, 0x7FFFFFFF, guest) && r.text(a, on);
            if (ok && on != "on" && on != "off") {
                Error = "--browse-all takes on or off";
                ok = false;
            }
            c.BrowseAll = std::make_pair(guest, on == "on");
        } else ok = limitOption(r, a, c.Limits, known);
        // Set here only for an unknown option; a known one with a bad value has set Error already.
        if (!known) Error = "unknown option " + a;
        if (!ok || !known) return std::nullopt;
    }
    return c;
}

const char* ExampleUpdateList() {
    return "; The update list the program reads: name=value lines.\n"
           "; remoteCount must not be blank. softid 75 or more offers a program update\n"
           "; (setup.exe and its setup.exe.sig, see --sign). Otherwise filecount files\n"
           "; follow, each a filenameN and a filedateN (N from 0); a file is fetched when\n"
           "; its date differs from the one the program recorded when it last installed\n"
           "; it. Only the shipped data files are taken: sys02.lib, keysData.rif,\n"
           "; remote.db, model.RMF, keyname.ini, Language.ini, Language.sil.\n"
           "remoteCount=1\n"
           "softid=1\n"
           "msg=\n"
           "filecount=0\n"
           "; filecount=1\n"
           "; filename0=sys02.lib\n"
           "; filedate0=2026-01-31\n";
}

bool InitUpdateFolder(const std::string& Folder, std::string& Error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Failure here is kept in ec and not checked: a folder that could not be made shows up as the
    // write below failing.
    fs::create_directories(Folder, ec);
    std::string list = Folder + "/up.txt";
    if (fs::exists(list, ec)) {
        Error = list + " exists already; it was left as it is";
        return false;
    }
    std::string text = ExampleUpdateList();
    if (!WriteFileAtomic(list, Bytes(text.begin(), text.end()), 0644)) {
        Error = "cannot write " + list;
        return false;
    }
    return true;
}

} // namespace irt::server
