// Placeholder: Escape leaves; the other keys come with the key table.
#include "keys/keys.h"

#include "platform/console.h"

namespace vdoc {

int16_t pending_key = 0;
bool manual_holdover = false;

int get_key() { return console().read_key(); }

int do_key() { return get_key() == KEY_ESCAPE ? 1 : 0; }

int confirm_key(int) { return 0; }

}  // namespace vdoc
