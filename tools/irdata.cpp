// The data tool: writes the shipped data files from their readable sources, and
// encodes or identifies signals with a library file from the command line.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "codedata/MessageBoxes.h"
#include "codedata/SignalIdentify.h"
#include "lib/CaptureText.h"
#include "lib/Cp936Source.h"
#include "lib/FactorySource.h"
#include "lib/KeyAliasText.h"
#include "lib/LibraryLoadText.h"
#include "lib/LibraryWriter.h"
#include "lib/ModelsText.h"
#include "lib/ProtocolSource.h"
#include "lib/SourceText.h"
#include "protocol/ProtocolLibrary.h"

using namespace irt;

namespace {

// Prints the command summary to the error stream and returns 2. Every verb returns this on a wrong
// argument count, so exit code 2 means a bad command line, 1 means a failed load or write, and 0
// means success.
int usage() {
    std::cerr << "usage:\n"
                 "  irdata protocols <source> <library>          write a built-in protocol library file\n"
                 "  irdata user-protocols <source> <library>     write a user protocol library file\n"
                 "  irdata models <source> <model file>          write the model file\n"
                 "  irdata aliases <source> <alias file>         write a key-name alias file\n"
                 "  irdata cp936 <UTF-8 source> <file>           write a text file in code page 936\n"
                 "  irdata factory <source> <library> <keysData.rif> <remote.db>\n"
                 "                                               write the factory database from its source\n"
                 "  irdata encode <library> <PID> [value ...]   print the carrier and pulse list (microseconds)\n"
                 "  irdata identify <library> <carrier> <us> ... identify one capture (signed microseconds)\n"
                 "  irdata identify <library> --file <file>      identify each line: carrier, then microseconds\n"
                 "  (a capture is taken as a receiver sees it: from its first mark, neighbours of one sign merged)\n";
    return 2;
}

// Base 0 lets strtoull read decimal, "0x" hex and leading-zero octal, so "0x1F" gives 31 and "010"
// gives 8. The value counts only if errno stayed 0, the whole string was consumed, and the string
// was not empty.
bool parseValue(const std::string& s, int64_t& v) {
    char* end = nullptr;
    errno = 0;
    v = static_cast<int64_t>(std::strtoull(s.c_str(), &end, 0));
    return errno == 0 && end && *end == '\0' && !s.empty();
}

// args[0] is the library file, args[1] the PID, and any further arguments are the parameter values
// in order.
int encodeVerb(const std::vector<std::string>& args) {
    if (args.size() < 2) return usage();
    TMyClientGsList lib;
    if (int16_t rc = LoadProtocolLibrary(args[0], lib); rc != LibOk) {
        std::cerr << LibraryLoadFailure(args[0], rc) << "\n";
        return 1;
    }
    int32_t index = FindProtocolIndexIn(lib, args[1]);
    if (index < 0) {
        std::cerr << "no protocol " << args[1] << "\n";
        return 1;
    }
    // Every value is parsed before anything is encoded, so a bad value stops the command with exit
    // code 2 before the shared decoder is touched.
    TInt64Arr values;
    for (size_t i = 2; i < args.size(); ++i) {
        int64_t v;
        if (!parseValue(args[i], v)) {
            std::cerr << "not a value: " << args[i] << "\n";
            return 2;
        }
        values.push_back(v);
    }
    // The decoder is shared, so the order matters: the protocol is set first, then the values and
    // the repeat count, and only then is Encode called.
    TIRDecoding& d = GlobalDecoder();
    d.SetProtocol(lib[size_t(index)].View.get());
    // The second argument tells SetParams whether more values were given than the protocol has
    // user parameters.
    d.SetParams(values, values.size() > size_t(UserParamCount(*lib[size_t(index)].View)));
    d.RepeatCount = 1;
    if (d.Encode() != TIRDecoding::EncodeResult::Ok) {
        std::cerr << "the protocol does not encode these values\n";
        return 1;
    }
    // The output is the root record's carrier followed by each pulse. The encoder's pulses are in
    // tenths of a microsecond, so each is divided by 10, and 5600 becomes 560.
    std::cout << lib[size_t(index)].View->RootRec()->Carrier;
    for (int32_t i = 0; i < d.PulseCount; ++i) std::cout << ' ' << d.Pulses[size_t(i)] / 10;
    std::cout << '\n';
    return 0;
}

// Message boxes of the core go to the error stream.
class StreamBoxes : public IMessageBoxes {
public:
    // Every box is answered Ok at once, so a question the core asks during identification never
    // waits for input.
    TMsgAnswer Show(const std::string& Text, const std::string& Caption, TMsgButtons) override {
        std::cerr << Caption << ": " << Text << "\n";
        return TMsgAnswer::Ok;
    }
};

void printMatches(const TCaptureText& c, const TMyParamsListArr& results) {
    std::cout << "capture";
    if (c.Line > 0) std::cout << " at line " << c.Line;
    std::cout << " (" << c.Carrier << " Hz, " << c.Wave.size() << " durations):";
    if (results.empty()) std::cout << " no protocol";
    std::cout << "\n";
    for (const auto& r : results) {
        std::cout << "  " << r.PID.str() << " " << r.Name.str() << ", repeat " << int(r.RepeatCount) << ":";
        for (const auto& p : r.Params) std::cout << " " << p.Name << "=" << p.Value << (p.OnRequest ? "*" : "");
        std::cout << "\n";
    }
}

int identifyVerb(const std::vector<std::string>& args) {
    if (args.size() < 2) return usage();
    std::vector<TCaptureText> captures;
    std::string error;
    if (args[1] == "--file") {
        std::string text;
        if (args.size() != 3 || !ReadTextFile(args[2], text)) {
            std::cerr << "cannot read " << (args.size() > 2 ? args[2] : "the capture file") << "\n";
            // "--file" with no file name, or with extra arguments, is a usage error (2). A named
            // file that cannot be read is a failure (1).
            return args.size() == 3 ? 1 : usage();
        }
        if (!ParseCaptureText(text, captures, error)) {
            std::cerr << args[2] << ": " << error << "\n";
            return 2;
        }
    } else {
        std::string line;
        // The arguments are joined with spaces into one line, so "38000 9000 -4500" and "38000,
        // 9000,-4500" parse the same way.
        for (size_t i = 1; i < args.size(); ++i) line += args[i] + " ";
        TCaptureText c;
        if (!ParseCaptureLine(line, c, error)) {
            std::cerr << error << "\n";
            return 2;
        }
        captures.push_back(std::move(c));
    }
    // The library is loaded only after every capture has parsed, so a bad capture is reported as a
    // usage error without the library being opened.
    TMyClientGsList lib;
    if (int16_t rc = LoadProtocolLibrary(args[0], lib); rc != LibOk) {
        std::cerr << LibraryLoadFailure(args[0], rc) << "\n";
        return 1;
    }
    // The boxes are installed before identification, so any message the core shows while
    // identifying goes to the error stream rather than to a window.
    SetMessageBoxes(std::make_shared<StreamBoxes>());
    for (auto& c : captures) {
        // Each wave is trimmed to its first mark, and runs of the same sign are merged, before
        // matching.
        c.Wave = AsReceived(c.Wave);
        TMyParamsListArr results;
        IdentifySignalIn(lib, c.Wave, c.Carrier, results);
        printMatches(c, results);
    }
    return 0;
}

// builtIn selects the check option when writing, and LoadProtocolLibrary when reading back. A user
// library gets a name instead and is read back with AppendProtocolLibrary.
int protocolsVerb(const std::vector<std::string>& args, bool builtIn) {
    if (args.size() != 2) return usage();
    ProtocolSourceEntries sources;
    std::vector<std::string> errors;
    if (!LoadProtocolSourceFile(args[0], sources, errors)) {
        for (const auto& e : errors) std::cerr << e << "\n";
        return 1;
    }
    TMyClientGsList lib;
    for (auto& s : sources) {
        TProtocolEntry e;
        *e.View = std::move(s.View);
        e.Name = s.IndexName;
        e.Description = s.Description;
        e.Selectable = s.Selectable;
        e.IndexValue = s.IndexValue;
        e.Kind = s.Kind;
        e.Number = s.Number;
        lib.Append(std::move(e));
    }
    LibraryFileOptions opts;
    opts.WithCheck = builtIn;
    if (!builtIn) opts.Name = "User protocols";
    if (!WriteLibraryFile(args[1], lib, opts)) {
        std::cerr << "cannot write " << args[1] << "\n";
        return 1;
    }
    // Read back what was written: a file the program cannot load must not ship.
    TMyClientGsList check;
    int16_t rc = builtIn ? LoadProtocolLibrary(args[1], check) : AppendProtocolLibrary(args[1], check);
    // Loading without an error is not enough: the number of entries read back must equal the
    // number written.
    if (rc != LibOk || check.size() != lib.size()) {
        std::cerr << (rc != LibOk ? LibraryLoadFailure(args[1], rc) : args[1] + " does not load back whole") << "\n";
        return 1;
    }
    return 0;
}

// The converter takes the source path, the target path and an error string, and it reports success
// as a bool.
int convertVerb(const std::vector<std::string>& args,
                bool (*convert)(const std::string&, const std::string&, std::string&)) {
    if (args.size() != 2) return usage();
    std::string error;
    if (!convert(args[0], args[1], error)) {
        std::cerr << error << "\n";
        return 1;
    }
    return 0;
}

// Takes four paths in the order shown in the usage text. The report is printed only when the
// conversion succeeds.
int factoryVerb(const std::vector<std::string>& args) {
    if (args.size() != 4) return usage();
    TFactoryReport report;
    std::string error;
    if (!ConvertFactorySource(args[0], args[1], args[2], args[3], report, error)) {
        std::cerr << error << "\n";
        return 1;
    }
    std::cout << "factory database: " << report.Text();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The verb is argv[1], and everything after it is passed on as args. An unknown verb falls
    // through to the usage text.
    if (argc < 2) return usage();
    std::string verb = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    if (verb == "encode") return encodeVerb(args);
    if (verb == "identify") return identifyVerb(args);
    if (verb == "protocols") return protocolsVerb(args, true);
    if (verb == "user-protocols") return protocolsVerb(args, false);
    if (verb == "models") return convertVerb(args, ConvertModelsSource);
    if (verb == "aliases") return convertVerb(args, ConvertKeyAliasSource);
    if (verb == "cp936") return convertVerb(args, ConvertUtf8SourceToCp936);
    if (verb == "factory") return factoryVerb(args);
    return usage();
}
