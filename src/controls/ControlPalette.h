#pragma once
// Colours and texts as the controls show them: stored colours are 0x00BBGGRR,
// stored texts are code page 936 bytes.

#include <QColor>
#include <QString>
#include <cstdint>
#include <string_view>

namespace irt {

inline QColor FromTColor(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

namespace palette {
inline const QColor BtnFace(240, 240, 240);
inline const QColor Gray(128, 128, 128);
inline const QColor Red(255, 0, 0);
inline const QColor Lime(0, 255, 0);
inline const QColor Fuchsia(255, 0, 255);
inline const QColor Yellow(255, 255, 0);
inline const QColor Green(0, 128, 0);
inline const QColor Blue(0, 0, 255);
inline const QColor White(255, 255, 255);
} // namespace palette

// Code page 936 bytes as text; bytes that do not convert are dropped.
QString FromCp936(std::string_view Text);
// Text as code page 936 bytes; characters without a code are dropped.
std::string ToCp936(const QString& Text);

} // namespace irt
