// "Did you mean ...?": the known name an unknown one was most likely meant to be.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The name of names nearest to word, or empty when none is near enough to be the
// one meant: a name that differs from word only in case, else the name fewest
// edits away (a character added, removed, replaced, or two neighbours swapped;
// case counts for nothing), at most one edit for words of up to four characters
// and two for longer ones. Of equally near names the first is taken.
std::string NearestName(std::string_view word, const std::vector<std::string_view>& names);

// " (did you mean 'NAME'?)" for the nearest name, or empty when there is none: the
// end of a message about word.
std::string DidYouMean(std::string_view word, const std::vector<std::string_view>& names);
