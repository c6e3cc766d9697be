#include "platform/text_case.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/codepage.h"

namespace qo::platform {

namespace {

// Case pair and collation data of U+0000..U+017F: upper, lower, position in the Polish alphabet
// (1 = a, 2 = ą, ... 35 = ż; 0 for a non-letter) and an accent number for letters outside it.
struct LatinChar {
    char16_t upper;
    char16_t lower;
    std::uint8_t letter;
    std::uint8_t accent;
};

constexpr LatinChar kLatin[0x180] = {
    {0x0000, 0x0000, 0, 0},   {0x0001, 0x0001, 0, 0},
    {0x0002, 0x0002, 0, 0},   {0x0003, 0x0003, 0, 0},  // U+0000
    {0x0004, 0x0004, 0, 0},   {0x0005, 0x0005, 0, 0},
    {0x0006, 0x0006, 0, 0},   {0x0007, 0x0007, 0, 0},  // U+0004
    {0x0008, 0x0008, 0, 0},   {0x0009, 0x0009, 0, 0},
    {0x000A, 0x000A, 0, 0},   {0x000B, 0x000B, 0, 0},  // U+0008
    {0x000C, 0x000C, 0, 0},   {0x000D, 0x000D, 0, 0},
    {0x000E, 0x000E, 0, 0},   {0x000F, 0x000F, 0, 0},  // U+000C
    {0x0010, 0x0010, 0, 0},   {0x0011, 0x0011, 0, 0},
    {0x0012, 0x0012, 0, 0},   {0x0013, 0x0013, 0, 0},  // U+0010
    {0x0014, 0x0014, 0, 0},   {0x0015, 0x0015, 0, 0},
    {0x0016, 0x0016, 0, 0},   {0x0017, 0x0017, 0, 0},  // U+0014
    {0x0018, 0x0018, 0, 0},   {0x0019, 0x0019, 0, 0},
    {0x001A, 0x001A, 0, 0},   {0x001B, 0x001B, 0, 0},  // U+0018
    {0x001C, 0x001C, 0, 0},   {0x001D, 0x001D, 0, 0},
    {0x001E, 0x001E, 0, 0},   {0x001F, 0x001F, 0, 0},  // U+001C
    {0x0020, 0x0020, 0, 0},   {0x0021, 0x0021, 0, 0},
    {0x0022, 0x0022, 0, 0},   {0x0023, 0x0023, 0, 0},  // U+0020
    {0x0024, 0x0024, 0, 0},   {0x0025, 0x0025, 0, 0},
    {0x0026, 0x0026, 0, 0},   {0x0027, 0x0027, 0, 0},  // U+0024
    {0x0028, 0x0028, 0, 0},   {0x0029, 0x0029, 0, 0},
    {0x002A, 0x002A, 0, 0},   {0x002B, 0x002B, 0, 0},  // U+0028
    {0x002C, 0x002C, 0, 0},   {0x002D, 0x002D, 0, 0},
    {0x002E, 0x002E, 0, 0},   {0x002F, 0x002F, 0, 0},  // U+002C
    {0x0030, 0x0030, 0, 0},   {0x0031, 0x0031, 0, 0},
    {0x0032, 0x0032, 0, 0},   {0x0033, 0x0033, 0, 0},  // U+0030
    {0x0034, 0x0034, 0, 0},   {0x0035, 0x0035, 0, 0},
    {0x0036, 0x0036, 0, 0},   {0x0037, 0x0037, 0, 0},  // U+0034
    {0x0038, 0x0038, 0, 0},   {0x0039, 0x0039, 0, 0},
    {0x003A, 0x003A, 0, 0},   {0x003B, 0x003B, 0, 0},  // U+0038
    {0x003C, 0x003C, 0, 0},   {0x003D, 0x003D, 0, 0},
    {0x003E, 0x003E, 0, 0},   {0x003F, 0x003F, 0, 0},  // U+003C
    {0x0040, 0x0040, 0, 0},   {0x0041, 0x0061, 1, 0},
    {0x0042, 0x0062, 3, 0},   {0x0043, 0x0063, 4, 0},  // U+0040
    {0x0044, 0x0064, 6, 0},   {0x0045, 0x0065, 7, 0},
    {0x0046, 0x0066, 9, 0},   {0x0047, 0x0067, 10, 0},  // U+0044
    {0x0048, 0x0068, 11, 0},  {0x0049, 0x0069, 12, 0},
    {0x004A, 0x006A, 13, 0},  {0x004B, 0x006B, 14, 0},  // U+0048
    {0x004C, 0x006C, 15, 0},  {0x004D, 0x006D, 17, 0},
    {0x004E, 0x006E, 18, 0},  {0x004F, 0x006F, 20, 0},  // U+004C
    {0x0050, 0x0070, 22, 0},  {0x0051, 0x0071, 23, 0},
    {0x0052, 0x0072, 24, 0},  {0x0053, 0x0073, 25, 0},  // U+0050
    {0x0054, 0x0074, 27, 0},  {0x0055, 0x0075, 28, 0},
    {0x0056, 0x0076, 29, 0},  {0x0057, 0x0077, 30, 0},  // U+0054
    {0x0058, 0x0078, 31, 0},  {0x0059, 0x0079, 32, 0},
    {0x005A, 0x007A, 33, 0},  {0x005B, 0x005B, 0, 0},  // U+0058
    {0x005C, 0x005C, 0, 0},   {0x005D, 0x005D, 0, 0},
    {0x005E, 0x005E, 0, 0},   {0x005F, 0x005F, 0, 0},  // U+005C
    {0x0060, 0x0060, 0, 0},   {0x0041, 0x0061, 1, 0},
    {0x0042, 0x0062, 3, 0},   {0x0043, 0x0063, 4, 0},  // U+0060
    {0x0044, 0x0064, 6, 0},   {0x0045, 0x0065, 7, 0},
    {0x0046, 0x0066, 9, 0},   {0x0047, 0x0067, 10, 0},  // U+0064
    {0x0048, 0x0068, 11, 0},  {0x0049, 0x0069, 12, 0},
    {0x004A, 0x006A, 13, 0},  {0x004B, 0x006B, 14, 0},  // U+0068
    {0x004C, 0x006C, 15, 0},  {0x004D, 0x006D, 17, 0},
    {0x004E, 0x006E, 18, 0},  {0x004F, 0x006F, 20, 0},  // U+006C
    {0x0050, 0x0070, 22, 0},  {0x0051, 0x0071, 23, 0},
    {0x0052, 0x0072, 24, 0},  {0x0053, 0x0073, 25, 0},  // U+0070
    {0x0054, 0x0074, 27, 0},  {0x0055, 0x0075, 28, 0},
    {0x0056, 0x0076, 29, 0},  {0x0057, 0x0077, 30, 0},  // U+0074
    {0x0058, 0x0078, 31, 0},  {0x0059, 0x0079, 32, 0},
    {0x005A, 0x007A, 33, 0},  {0x007B, 0x007B, 0, 0},  // U+0078
    {0x007C, 0x007C, 0, 0},   {0x007D, 0x007D, 0, 0},
    {0x007E, 0x007E, 0, 0},   {0x007F, 0x007F, 0, 0},  // U+007C
    {0x0080, 0x0080, 0, 0},   {0x0081, 0x0081, 0, 0},
    {0x0082, 0x0082, 0, 0},   {0x0083, 0x0083, 0, 0},  // U+0080
    {0x0084, 0x0084, 0, 0},   {0x0085, 0x0085, 0, 0},
    {0x0086, 0x0086, 0, 0},   {0x0087, 0x0087, 0, 0},  // U+0084
    {0x0088, 0x0088, 0, 0},   {0x0089, 0x0089, 0, 0},
    {0x008A, 0x008A, 0, 0},   {0x008B, 0x008B, 0, 0},  // U+0088
    {0x008C, 0x008C, 0, 0},   {0x008D, 0x008D, 0, 0},
    {0x008E, 0x008E, 0, 0},   {0x008F, 0x008F, 0, 0},  // U+008C
    {0x0090, 0x0090, 0, 0},   {0x0091, 0x0091, 0, 0},
    {0x0092, 0x0092, 0, 0},   {0x0093, 0x0093, 0, 0},  // U+0090
    {0x0094, 0x0094, 0, 0},   {0x0095, 0x0095, 0, 0},
    {0x0096, 0x0096, 0, 0},   {0x0097, 0x0097, 0, 0},  // U+0094
    {0x0098, 0x0098, 0, 0},   {0x0099, 0x0099, 0, 0},
    {0x009A, 0x009A, 0, 0},   {0x009B, 0x009B, 0, 0},  // U+0098
    {0x009C, 0x009C, 0, 0},   {0x009D, 0x009D, 0, 0},
    {0x009E, 0x009E, 0, 0},   {0x009F, 0x009F, 0, 0},  // U+009C
    {0x00A0, 0x00A0, 0, 0},   {0x00A1, 0x00A1, 0, 0},
    {0x00A2, 0x00A2, 0, 0},   {0x00A3, 0x00A3, 0, 0},  // U+00A0
    {0x00A4, 0x00A4, 0, 0},   {0x00A5, 0x00A5, 0, 0},
    {0x00A6, 0x00A6, 0, 0},   {0x00A7, 0x00A7, 0, 0},  // U+00A4
    {0x00A8, 0x00A8, 0, 0},   {0x00A9, 0x00A9, 0, 0},
    {0x00AA, 0x00AA, 0, 0},   {0x00AB, 0x00AB, 0, 0},  // U+00A8
    {0x00AC, 0x00AC, 0, 0},   {0x00AD, 0x00AD, 0, 0},
    {0x00AE, 0x00AE, 0, 0},   {0x00AF, 0x00AF, 0, 0},  // U+00AC
    {0x00B0, 0x00B0, 0, 0},   {0x00B1, 0x00B1, 0, 0},
    {0x00B2, 0x00B2, 0, 0},   {0x00B3, 0x00B3, 0, 0},  // U+00B0
    {0x00B4, 0x00B4, 0, 0},   {0x00B5, 0x00B5, 0, 0},
    {0x00B6, 0x00B6, 0, 0},   {0x00B7, 0x00B7, 0, 0},  // U+00B4
    {0x00B8, 0x00B8, 0, 0},   {0x00B9, 0x00B9, 0, 0},
    {0x00BA, 0x00BA, 0, 0},   {0x00BB, 0x00BB, 0, 0},  // U+00B8
    {0x00BC, 0x00BC, 0, 0},   {0x00BD, 0x00BD, 0, 0},
    {0x00BE, 0x00BE, 0, 0},   {0x00BF, 0x00BF, 0, 0},  // U+00BC
    {0x00C0, 0x00E0, 1, 1},   {0x00C1, 0x00E1, 1, 2},
    {0x00C2, 0x00E2, 1, 3},   {0x00C3, 0x00E3, 1, 4},  // U+00C0
    {0x00C4, 0x00E4, 1, 8},   {0x00C5, 0x00E5, 1, 9},
    {0x00C6, 0x00E6, 1, 14},  {0x00C7, 0x00E7, 4, 12},  // U+00C4
    {0x00C8, 0x00E8, 7, 1},   {0x00C9, 0x00E9, 7, 2},
    {0x00CA, 0x00EA, 7, 3},   {0x00CB, 0x00EB, 7, 8},  // U+00C8
    {0x00CC, 0x00EC, 12, 1},  {0x00CD, 0x00ED, 12, 2},
    {0x00CE, 0x00EE, 12, 3},  {0x00CF, 0x00EF, 12, 8},  // U+00CC
    {0x00D0, 0x00F0, 6, 14},  {0x00D1, 0x00F1, 18, 4},
    {0x00D2, 0x00F2, 20, 1},  {0x00D3, 0x00F3, 21, 0},  // U+00D0
    {0x00D4, 0x00F4, 20, 3},  {0x00D5, 0x00F5, 20, 4},
    {0x00D6, 0x00F6, 20, 8},  {0x00D7, 0x00D7, 0, 0},  // U+00D4
    {0x00D8, 0x00F8, 20, 15}, {0x00D9, 0x00F9, 28, 1},
    {0x00DA, 0x00FA, 28, 2},  {0x00DB, 0x00FB, 28, 3},  // U+00D8
    {0x00DC, 0x00FC, 28, 8},  {0x00DD, 0x00FD, 32, 2},
    {0x00DE, 0x00FE, 27, 14}, {0x00DF, 0x00DF, 25, 14},  // U+00DC
    {0x00C0, 0x00E0, 1, 1},   {0x00C1, 0x00E1, 1, 2},
    {0x00C2, 0x00E2, 1, 3},   {0x00C3, 0x00E3, 1, 4},  // U+00E0
    {0x00C4, 0x00E4, 1, 8},   {0x00C5, 0x00E5, 1, 9},
    {0x00C6, 0x00E6, 1, 14},  {0x00C7, 0x00E7, 4, 12},  // U+00E4
    {0x00C8, 0x00E8, 7, 1},   {0x00C9, 0x00E9, 7, 2},
    {0x00CA, 0x00EA, 7, 3},   {0x00CB, 0x00EB, 7, 8},  // U+00E8
    {0x00CC, 0x00EC, 12, 1},  {0x00CD, 0x00ED, 12, 2},
    {0x00CE, 0x00EE, 12, 3},  {0x00CF, 0x00EF, 12, 8},  // U+00EC
    {0x00D0, 0x00F0, 6, 14},  {0x00D1, 0x00F1, 18, 4},
    {0x00D2, 0x00F2, 20, 1},  {0x00D3, 0x00F3, 21, 0},  // U+00F0
    {0x00D4, 0x00F4, 20, 3},  {0x00D5, 0x00F5, 20, 4},
    {0x00D6, 0x00F6, 20, 8},  {0x00F7, 0x00F7, 0, 0},  // U+00F4
    {0x00D8, 0x00F8, 20, 15}, {0x00D9, 0x00F9, 28, 1},
    {0x00DA, 0x00FA, 28, 2},  {0x00DB, 0x00FB, 28, 3},  // U+00F8
    {0x00DC, 0x00FC, 28, 8},  {0x00DD, 0x00FD, 32, 2},
    {0x00DE, 0x00FE, 27, 14}, {0x0178, 0x00FF, 32, 8},  // U+00FC
    {0x0100, 0x0101, 1, 5},   {0x0100, 0x0101, 1, 5},
    {0x0102, 0x0103, 1, 6},   {0x0102, 0x0103, 1, 6},  // U+0100
    {0x0104, 0x0105, 2, 0},   {0x0104, 0x0105, 2, 0},
    {0x0106, 0x0107, 5, 0},   {0x0106, 0x0107, 5, 0},  // U+0104
    {0x0108, 0x0109, 4, 3},   {0x0108, 0x0109, 4, 3},
    {0x010A, 0x010B, 4, 7},   {0x010A, 0x010B, 4, 7},  // U+0108
    {0x010C, 0x010D, 4, 11},  {0x010C, 0x010D, 4, 11},
    {0x010E, 0x010F, 6, 11},  {0x010E, 0x010F, 6, 11},  // U+010C
    {0x0110, 0x0111, 6, 15},  {0x0110, 0x0111, 6, 15},
    {0x0112, 0x0113, 7, 5},   {0x0112, 0x0113, 7, 5},  // U+0110
    {0x0114, 0x0115, 7, 6},   {0x0114, 0x0115, 7, 6},
    {0x0116, 0x0117, 7, 7},   {0x0116, 0x0117, 7, 7},  // U+0114
    {0x0118, 0x0119, 8, 0},   {0x0118, 0x0119, 8, 0},
    {0x011A, 0x011B, 7, 11},  {0x011A, 0x011B, 7, 11},  // U+0118
    {0x011C, 0x011D, 10, 3},  {0x011C, 0x011D, 10, 3},
    {0x011E, 0x011F, 10, 6},  {0x011E, 0x011F, 10, 6},  // U+011C
    {0x0120, 0x0121, 10, 7},  {0x0120, 0x0121, 10, 7},
    {0x0122, 0x0123, 10, 12}, {0x0122, 0x0123, 10, 12},  // U+0120
    {0x0124, 0x0125, 11, 3},  {0x0124, 0x0125, 11, 3},
    {0x0126, 0x0127, 11, 15}, {0x0126, 0x0127, 11, 15},  // U+0124
    {0x0128, 0x0129, 12, 4},  {0x0128, 0x0129, 12, 4},
    {0x012A, 0x012B, 12, 5},  {0x012A, 0x012B, 12, 5},  // U+0128
    {0x012C, 0x012D, 12, 6},  {0x012C, 0x012D, 12, 6},
    {0x012E, 0x012F, 12, 13}, {0x012E, 0x012F, 12, 13},  // U+012C
    {0x0130, 0x0130, 0, 0},   {0x0131, 0x0131, 12, 17},
    {0x0132, 0x0133, 0, 0},   {0x0132, 0x0133, 0, 0},  // U+0130
    {0x0134, 0x0135, 13, 3},  {0x0134, 0x0135, 13, 3},
    {0x0136, 0x0137, 14, 12}, {0x0136, 0x0137, 14, 12},  // U+0134
    {0x0138, 0x0138, 14, 18}, {0x0139, 0x013A, 15, 2},
    {0x0139, 0x013A, 15, 2},  {0x013B, 0x013C, 15, 12},  // U+0138
    {0x013B, 0x013C, 15, 12}, {0x013D, 0x013E, 15, 11},
    {0x013D, 0x013E, 15, 11}, {0x013F, 0x0140, 15, 16},  // U+013C
    {0x013F, 0x0140, 15, 16}, {0x0141, 0x0142, 16, 0},
    {0x0141, 0x0142, 16, 0},  {0x0143, 0x0144, 19, 0},  // U+0140
    {0x0143, 0x0144, 19, 0},  {0x0145, 0x0146, 18, 12},
    {0x0145, 0x0146, 18, 12}, {0x0147, 0x0148, 18, 11},  // U+0144
    {0x0147, 0x0148, 18, 11}, {0x0149, 0x0149, 18, 19},
    {0x014A, 0x014B, 18, 18}, {0x014A, 0x014B, 18, 18},  // U+0148
    {0x014C, 0x014D, 20, 5},  {0x014C, 0x014D, 20, 5},
    {0x014E, 0x014F, 20, 6},  {0x014E, 0x014F, 20, 6},  // U+014C
    {0x0150, 0x0151, 20, 10}, {0x0150, 0x0151, 20, 10},
    {0x0152, 0x0153, 20, 14}, {0x0152, 0x0153, 20, 14},  // U+0150
    {0x0154, 0x0155, 24, 2},  {0x0154, 0x0155, 24, 2},
    {0x0156, 0x0157, 24, 12}, {0x0156, 0x0157, 24, 12},  // U+0154
    {0x0158, 0x0159, 24, 11}, {0x0158, 0x0159, 24, 11},
    {0x015A, 0x015B, 26, 0},  {0x015A, 0x015B, 26, 0},  // U+0158
    {0x015C, 0x015D, 25, 3},  {0x015C, 0x015D, 25, 3},
    {0x015E, 0x015F, 25, 12}, {0x015E, 0x015F, 25, 12},  // U+015C
    {0x0160, 0x0161, 25, 11}, {0x0160, 0x0161, 25, 11},
    {0x0162, 0x0163, 27, 12}, {0x0162, 0x0163, 27, 12},  // U+0160
    {0x0164, 0x0165, 27, 11}, {0x0164, 0x0165, 27, 11},
    {0x0166, 0x0167, 27, 15}, {0x0166, 0x0167, 27, 15},  // U+0164
    {0x0168, 0x0169, 28, 4},  {0x0168, 0x0169, 28, 4},
    {0x016A, 0x016B, 28, 5},  {0x016A, 0x016B, 28, 5},  // U+0168
    {0x016C, 0x016D, 28, 6},  {0x016C, 0x016D, 28, 6},
    {0x016E, 0x016F, 28, 9},  {0x016E, 0x016F, 28, 9},  // U+016C
    {0x0170, 0x0171, 28, 10}, {0x0170, 0x0171, 28, 10},
    {0x0172, 0x0173, 28, 13}, {0x0172, 0x0173, 28, 13},  // U+0170
    {0x0174, 0x0175, 30, 3},  {0x0174, 0x0175, 30, 3},
    {0x0176, 0x0177, 32, 3},  {0x0176, 0x0177, 32, 3},  // U+0174
    {0x0178, 0x00FF, 32, 8},  {0x0179, 0x017A, 34, 0},
    {0x0179, 0x017A, 34, 0},  {0x017B, 0x017C, 35, 0},  // U+0178
    {0x017B, 0x017C, 35, 0},  {0x017D, 0x017E, 33, 11},
    {0x017D, 0x017E, 33, 11}, {0x017F, 0x017F, 25, 18},  // U+017C
};

constexpr char32_t kLatinEnd = 0x180;

char32_t UpperChar(char32_t ch) {
    if (ch < kLatinEnd) return kLatin[ch].upper;
    if (ch >= 0x3B1 && ch <= 0x3C9 && ch != 0x3C2) return ch - 0x20;  // Greek
    if (ch == 0x3C2) return 0x3A3;
    if (ch >= 0x430 && ch <= 0x44F) return ch - 0x20;  // Cyrillic
    if (ch >= 0x450 && ch <= 0x45F) return ch - 0x50;
    return ch;
}

char32_t LowerChar(char32_t ch) {
    if (ch < kLatinEnd) return kLatin[ch].lower;
    if (ch >= 0x391 && ch <= 0x3A9 && ch != 0x3A2) return ch + 0x20;
    if (ch >= 0x410 && ch <= 0x42F) return ch + 0x20;
    if (ch >= 0x400 && ch <= 0x40F) return ch + 0x50;
    return ch;
}

template <typename Map>
std::string MapCodePoints(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t ch = NextUtf8CodePoint(text, pos);
        const char32_t mapped = map(ch);
        if (mapped == ch)
            out.append(text.substr(start, pos - start));  // keeps malformed bytes as they were
        else
            AppendUtf8(out, mapped);
    }
    return out;
}

// Hyphen, apostrophe and soft hyphen weigh only when all else is equal; control characters not at
// all, except as the last tie-break.
bool IsIgnorable(char32_t ch) { return ch == '-' || ch == '\'' || ch == 0xAD; }
bool IsControl(char32_t ch) {
    return (ch < 0x20 && ch != '\t' && ch != '\n' && ch != '\r') || (ch >= 0x7F && ch < 0xA0);
}

enum : std::uint32_t {
    kSymbolClass = 1u << 24,
    kDigitClass = 2u << 24,
    kLatinClass = 3u << 24,
    kOtherLetterClass = 4u << 24,
};

bool IsOtherLetter(char32_t lower) {
    return (lower >= 0x3B1 && lower <= 0x3C9) || (lower >= 0x430 && lower <= 0x45F);
}

struct SortKey {
    std::vector<std::uint32_t> primary;
    std::vector<std::uint8_t> secondary;
    std::vector<std::uint8_t> tertiary;
    std::vector<char32_t> ignored;
    std::vector<char32_t> codePoints;
};

// Primary weight and accent of one character that is neither a control nor ignorable. Without
// case the weights come from the upper-case form, so that texts equal after AnsiUpperCase weigh
// the same (final sigma and sigma, for one).
std::uint32_t Weigh(char32_t raw, bool caseSensitive, std::uint8_t& accent) {
    const char32_t base = caseSensitive ? raw : UpperChar(raw);
    const char32_t lower = LowerChar(base);
    accent = 0;
    if (lower < kLatinEnd && kLatin[lower].letter != 0) {
        accent = kLatin[lower].accent;
        return kLatinClass + kLatin[lower].letter;
    }
    if (IsOtherLetter(lower)) return kOtherLetterClass + lower;
    if (base >= '0' && base <= '9') return kDigitClass + (base - '0');
    return kSymbolClass + base;
}

// The next primary weight of the text from `pos`, or 0 at its end.
std::uint32_t NextPrimary(std::string_view text, std::size_t& pos, bool caseSensitive) {
    while (pos < text.size()) {
        const char32_t raw = NextUtf8CodePoint(text, pos);
        if (IsControl(raw) || IsIgnorable(raw)) continue;
        std::uint8_t accent;
        return Weigh(raw, caseSensitive, accent);
    }
    return 0;
}

// The first level alone, without building keys: most comparisons end here.
int ComparePrimary(std::string_view a, std::string_view b, bool caseSensitive) {
    std::size_t pa = 0;
    std::size_t pb = 0;
    for (;;) {
        const std::uint32_t wa = NextPrimary(a, pa, caseSensitive);
        const std::uint32_t wb = NextPrimary(b, pb, caseSensitive);
        if (wa != wb) return wa < wb ? -1 : 1;
        if (wa == 0) return 0;
    }
}

SortKey MakeKey(std::string_view text, bool caseSensitive) {
    SortKey key;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t raw = NextUtf8CodePoint(text, pos);
        if (raw == 0xFFFD && pos - start == 1) {
            // A malformed byte: kept apart from every real character and from other bytes.
            key.codePoints.push_back(0x110000 + static_cast<unsigned char>(text[start]));
        } else {
            key.codePoints.push_back(caseSensitive ? raw : UpperChar(raw));
        }
        if (IsControl(raw)) continue;
        if (IsIgnorable(raw)) {
            key.ignored.push_back(raw);
            continue;
        }
        std::uint8_t accent;
        key.primary.push_back(Weigh(raw, caseSensitive, accent));
        key.secondary.push_back(accent);
        if (caseSensitive) key.tertiary.push_back(raw != LowerChar(raw) ? 1 : 0);
    }
    return key;
}

template <typename T>
int CompareSequences(const std::vector<T>& a, const std::vector<T>& b) {
    const auto r = std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int Collate(std::string_view a, std::string_view b, bool caseSensitive) {
    if (a == b) return 0;
    if (int r = ComparePrimary(a, b, caseSensitive)) return r;
    const SortKey ka = MakeKey(a, caseSensitive);
    const SortKey kb = MakeKey(b, caseSensitive);
    if (int r = CompareSequences(ka.primary, kb.primary)) return r;
    if (int r = CompareSequences(ka.secondary, kb.secondary)) return r;
    if (int r = CompareSequences(ka.tertiary, kb.tertiary)) return r;
    if (int r = CompareSequences(ka.ignored, kb.ignored)) return r;
    return CompareSequences(ka.codePoints, kb.codePoints);
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace

std::string AnsiUpperCase(std::string_view text) { return MapCodePoints(text, UpperChar); }
std::string AnsiLowerCase(std::string_view text) { return MapCodePoints(text, LowerChar); }

std::string UpperCase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), AsciiUpper);
    return out;
}

std::string LowerCase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), AsciiLower);
    return out;
}

int AnsiCompareText(std::string_view a, std::string_view b) { return Collate(a, b, false); }
int AnsiCompareStr(std::string_view a, std::string_view b) { return Collate(a, b, true); }

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
            return AsciiUpper(x) == AsciiUpper(y);
        }))
        return true;
    return AnsiUpperCase(a) == AnsiUpperCase(b);
}

bool AnsiSameText(std::string_view a, std::string_view b) { return SameText(a, b); }

int CompareText(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(AsciiUpper(a[i]));
        const auto y = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int CompareStr(std::string_view a, std::string_view b) {
    const int r = a.compare(b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace qo::platform
