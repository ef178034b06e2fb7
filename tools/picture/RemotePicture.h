#pragma once
// Draws the picture of a shipped remote (Qt, kept out of the writer library).

#include <QImage>

#include "lib/RemoteLayout.h"

namespace irt {

// The remote's body with every key of the layout, named, where the layout puts it.
QImage RenderRemote(const RemoteLayout& Layout, const TMyModelRecord& Model);
// The picture as JPEG bytes; empty when it cannot be encoded.
Bytes EncodeJpeg(const QImage& Picture);

} // namespace irt
