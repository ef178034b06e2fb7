// Writes the model file with a picture of every remote, and beside it the hot
// map of each picture; with "--brand", the splash and About pictures instead.
// Draws offscreen with Qt, so it needs no display.

#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "codedata/HotMapFile.h"
#include "platform/AtomicFile.h"
#include "lib/ModelFileWriter.h"
#include "lib/ModelsText.h"
#include "lib/RemoteLayout.h"
#include "picture/BrandPicture.h"
#include "picture/RemotePicture.h"

using namespace irt;

namespace {

// An empty encoding counts as a failure, so a file is written only when there are bytes to write.
bool WriteJpeg(const QImage& Picture, const std::filesystem::path& File) {
    const Bytes data = EncodeJpeg(Picture);
    return !data.empty() && WriteFileAtomic(File.string(), data);
}

// The program's own pictures into the help folder's images.
int WriteBrandPictures(const std::filesystem::path& Folder, const char* Name, const char* Version) {
    // Directory creation errors are ignored here; a folder that cannot be made shows up as a
    // failed write below.
    std::error_code ec;
    std::filesystem::create_directories(Folder, ec);
    // Because of the short-circuit, the About picture is not attempted once the splash picture
    // fails.
    if (!WriteJpeg(RenderSplash(QString::fromUtf8(Name), QString::fromUtf8(Version)), Folder / "Start.JPG") ||
        !WriteJpeg(RenderProgramPicture(128), Folder / "about.jpg")) {
        std::cerr << "cannot write the pictures into " << Folder << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--brand") {
        // The last argument 0 keeps any platform already set in the environment. The variable must
        // be set before QGuiApplication is constructed.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        QGuiApplication app(argc, argv);
        return WriteBrandPictures(argv[2], argv[3], argv[4]);
    }
    if (argc != 4) {
        std::cerr << "usage: irpictures <models source> <model file> <hot-map folder>\n"
                     "       irpictures --brand <images folder> <name> <version>\n";
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    TMyModelRecords models;
    std::string error;
    // A file that cannot be opened leaves error empty, which is why the message falls back to
    // "cannot read".
    if (!in || !ParseModelsText(text.str(), models, error)) {
        std::cerr << argv[1] << ": " << (error.empty() ? "cannot read" : error) << "\n";
        return 1;
    }
    for (auto& m : models) {
        // One layout feeds both the picture and the hot map, so the hot spots line up with what is
        // drawn.
        RemoteLayout layout = LayoutRemote(m);
        m.Data = EncodeJpeg(RenderRemote(layout, m));
        if (m.Data.empty()) {
            std::cerr << "cannot encode the picture of model " << m.ModelId << "\n";
            return 1;
        }
        // Both size fields are set to the JPEG's byte count.
        m.PictureSize = m.DataSize = int32_t(m.Data.size());
        std::string hmt = (std::filesystem::path(argv[3]) / HotMapFileName(m.ModelId)).string();
        // Hot maps are written model by model, and the first failure stops the run, so hot maps
        // already written stay while the model file is not written.
        if (!SaveHotMapFile(hmt, HotSpotsOfLayout(layout))) {
            std::cerr << "cannot write " << hmt << "\n";
            return 1;
        }
    }
    if (!SaveModelFile(argv[2], models)) {
        std::cerr << "cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
