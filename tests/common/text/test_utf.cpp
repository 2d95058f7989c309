// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 <-> UTF-16 both ways with text beyond ASCII, and what ill-formed input becomes.
#include "common/text/utf.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fixed pairs of UTF-8 and UTF-16 text go through Utf::toUtf16 and Utf::toUtf8 and are compared
// whole. Well-formed pairs are checked in both directions. Ill-formed input has a table for each
// direction instead, because a part replaced by U+FFFD cannot be converted back to what it was.
// The tests share no state, and the wide-text test is built only on Windows, where wchar_t holds
// UTF-16 units.
TEST(Utf, WellFormedTextConvertsBothWays)
{
  const struct {
    const char *name;
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
    {"empty", "", u""},
    {"ASCII", "Vantrel 0.1", u"Vantrel 0.1"},
    {"Latin-1", "J\xc3\xbcrgen", u"J\u00fcrgen"},
    {"two bytes at the top", "\xdf\xbf", u"\u07ff"},
    {"euro sign", "\xe2\x82\xac 5", u"\u20ac 5"},
    {"CJK", "\xe9\x9f\xb3\xe8\x89\xb2", u"\u97f3\u8272"},
    {"last before the surrogates", "\xed\x9f\xbf", u"\ud7ff"},
    {"first after the surrogates", "\xee\x80\x80", u"\ue000"},
    {"a character beyond 16 bits", "\xf0\x9d\x84\x9e", u"\U0001D11E"},
    {"the last code point", "\xf4\x8f\xbf\xbf", u"\U0010FFFF"},
    {"a NUL inside", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    {"the replacement character itself", "\xef\xbf\xbd", u"\ufffd"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf::toUtf16(c.utf8), c.utf16);
    EXPECT_EQ(Utf::toUtf8(c.utf16), c.utf8);
  }
  // Every code point, a stride at a time: there and back unchanged.
  for (char32_t cp = 0; cp <= 0x10FFFF; cp += cp < 0x800 ? 1 : 37) {
    // A lone surrogate is not a character: it would come back as U+FFFD and fail the comparison.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::u16string one;
    // Beyond 16 bits a pair is built by hand: U+1D11E less 0x10000 is 0xD11E, whose upper bits
    // 0x34 give 0xD834 and lower ten bits 0x11E give 0xDD1E.
    if (cp < 0x10000) one = std::u16string(1, char16_t(cp));
    else
      one = {char16_t(0xD800 + ((cp - 0x10000) >> 10)),
             char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF))};
    ASSERT_EQ(Utf::toUtf16(Utf::toUtf8(one)), one) << std::hex << uint32_t(cp);
  }
}

// Nothing is refused: each ill-formed part becomes one U+FFFD, the rest is kept.
TEST(Utf, IllFormedInputBecomesReplacementCharacters)
{
  const char16_t r = 0xFFFD;
  // A valid start that is cut short counts as one part, so E2 82 gives one U+FFFD. In E0 80 80 the
  // second byte cannot follow E0, so each of the three bytes is replaced.
  const struct {
    const char *name;
    std::string utf8;
    std::u16string utf16;
  } fromUtf8[] = {
    {"a stray continuation byte", "a\x80z", {u'a', r, u'z'}},
    {"a lead byte at the end", "a\xc3", {u'a', r}},
    {"three bytes cut after two", "\xe2\x82z", {r, u'z'}},
    {"four bytes cut after three", "\xf0\x9d\x84", {r}},
    {"an overlong slash", "\xc0\xaf", {r, r}},
    {"an overlong three-byte form", "\xe0\x80\x80", {r, r, r}},
    {"an encoded surrogate", "\xed\xa0\x80", {r, r, r}},
    {"past U+10FFFF", "\xf4\x90\x80\x80", {r, r, r, r}},
    {"a byte that starts nothing", "\xf5\xff", {r, r}},
    {"a lead where a continuation belongs", "\xe2\xc3\xbc", {r, u'\u00fc'}},
  };
  for (const auto &c : fromUtf8) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf::toUtf16(c.utf8), c.utf16);
  }
  // The literal before "b" is split because a hex escape takes in every hex digit after it, and b
  // is one.
  const struct {
    const char *name;
    std::u16string utf16;
    std::string utf8;
  } fromUtf16[] = {
    {"a lone high surrogate",
     {u'a', char16_t(0xD834), u'b'},
     "a\xef\xbf\xbd"
     "b"},
    {"a lone low surrogate", {char16_t(0xDD1E)}, "\xef\xbf\xbd"},
    {"a high surrogate at the end", {u'a', char16_t(0xD834)}, "a\xef\xbf\xbd"},
    {"two high surrogates, then a pair",
     {char16_t(0xD834), char16_t(0xD834), char16_t(0xDD1E)},
     "\xef\xbf\xbd\xf0\x9d\x84\x9e"},
  };
  for (const auto &c : fromUtf16) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf::toUtf8(c.utf16), c.utf8);
  }
}

#if defined(_WIN32)
TEST(Utf, WindowsWideTextIsUtf16)
{
  EXPECT_EQ(Utf::toWide("J\xc3\xbcrgen \xf0\x9d\x84\x9e"), L"J\u00fcrgen \U0001D11E");
  EXPECT_EQ(Utf::fromWide(L"J\u00fcrgen \U0001D11E"), "J\xc3\xbcrgen \xf0\x9d\x84\x9e");
}
#endif

} // namespace
