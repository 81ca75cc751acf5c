#pragma once

// The bilingual texts of the session layer.

#include "foundation/BiText.h"

namespace pintaro {

// The name of the group that holds what belongs to no other group.
inline constexpr TBiText UnclassifiedGroupName { u"未分类", u"Uncategorized" };

} // namespace pintaro
