#pragma once
// The member windows around the member record: code change, birthdays, contacts and their
// types, access labels, the photo viewer and the pass dialog.

namespace members {

void registerMemberExtras();

} // namespace members
