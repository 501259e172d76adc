// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Windows-1252, the single-byte code page that names are stored in.

#include <QString>
#include <string>
#include <string_view>

// Decodes name bytes for display. Every byte value has its own character, the five that
// Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) included: they become the C1
// control characters of the same value, so that EncodeCp1252 gives the same bytes back.
QString DecodeCp1252(std::string_view bytes);

// Encodes text for the file, one byte per character. A character that Windows-1252 lacks
// becomes '?' (a pair of UTF-16 surrogates counts as one character).
std::string EncodeCp1252(const QString& text);
