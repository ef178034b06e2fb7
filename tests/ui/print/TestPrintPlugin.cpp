// A print plug-in for the tests: asks the window for a few fields, a field
// name whose number is not decimal among them, and writes what it got beside
// the template, one "name=text" line each.

#include <cstdio>
#include <string>

#include "ui/main/PrintPlugin.h"

extern "C" __attribute__((visibility("default"))) int32_t IrtPrintSheet(const char* TemplateFile,
                                                                        IrtPrintFieldCallback Field, void* Object) {
    const char* names[] = {"Brand0", "Model0", "Page1", "Custom00", "Deskeyx", "KVTM", "Company", "Unknown"};
    std::string out;
    for (const char* n : names) {
        char text[8] = "stale";
        int32_t request = 0;
        Field(Object, n, text, sizeof text, &request);
        out += std::string(n) + "=" + text + "\n";
    }
    std::FILE* f = std::fopen((std::string(TemplateFile) + ".out").c_str(), "w");
    if (!f) return 1;
    std::fputs(out.c_str(), f);
    std::fclose(f);
    return 0;
}

extern "C" __attribute__((visibility("default"))) int32_t IrtEditTemplate(const char*) { return 0; }
