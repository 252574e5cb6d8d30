// UTF-8, as far as the program needs it to keep characters whole: names and messages are
// cut between characters when they are UTF-8, and between bytes when they are not.
#pragma once

#include <cstddef>
#include <string_view>

/// True when `text` is UTF-8 throughout: no stray or missing continuation byte, no
/// overlong form, no surrogate and nothing past U+10FFFF.
bool is_utf8(std::string_view text);

/// Bytes of the character that `lead` begins in UTF-8 text: 1 to 4, and 1 for a byte that
/// begins none.
std::size_t utf8_character_size(char lead);

/// Bytes of the character that begins at `at` in `text`: a UTF-8 character's when `text`
/// is UTF-8, and 1 when it is not. A CharacterSize for names as the program holds them.
std::size_t text_character_size(std::string_view text, std::size_t at);
