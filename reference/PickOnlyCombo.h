#pragma once

class QComboBox;

// An editable combo box whose current item changes only by a pick from its
// list (or the arrow keys): typed text stays as typed, is never completed,
// never added as an item, and does not select the item it happens to match
// when typing ends. The pages answer picks only, so typing "0805" into a
// look-up must show nothing.
void makePickOnly(QComboBox* combo);
