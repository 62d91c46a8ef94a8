#pragma once

class QLayout;

namespace tavrel::app {

// Empties `layout` for a rebuild. Each widget leaves the tree at once
// (hidden, without a parent, so no lookup finds it) and is deleted once the
// event that led here has returned: the pressed button may be among them.
void clearLayout(QLayout* layout);

}  // namespace tavrel::app
