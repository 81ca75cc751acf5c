#pragma once

// `pintaro --list-favorites`: prints what the bookmark readers find.

#include "favorites/FavTree.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace pintaro {

// The tree as indented text: one line per node, two spaces per level; a
// store root alone, a profile as "[name]", a folder as "name/", a link as
// its title, two spaces and its address.
QString FavoritesListing(const TFavNode &top, const QStringList &urls);

// Reads every store and prints the listing to standard output; returns the
// program's exit code.
int RunListFavoritesCommand();

} // namespace pintaro
