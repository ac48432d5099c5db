// The host's error names and explanations, as data.
//
// The name table lists every code the host documents, in the host's order; lookup
// is a linear scan and an unknown code becomes "%08X". The message box's own name
// table is the same list without APIERR_NOACCESSRIGHT, which it shows as digits.
#include <cstdio>

#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "HostErrorTables.hpp"

namespace kl {
namespace {

// One table serves both name lookups: AcadErrName uses it whole, and HostApiErrorName passes over
// APIERR_NOACCESSRIGHT in code. A row added here therefore shows up in both. The scan takes the
// first row that matches, so a code must not stand here twice with different texts.
const CodeText kNames[] = {
    {APIERR_GENERAL, "APIERR_GENERAL"},
    {APIERR_MEMFULL, "APIERR_MEMFULL"},
    {APIERR_CANCEL, "APIERR_CANCEL"},
    {APIERR_BADID, "APIERR_BADID"},
    {APIERR_BADINDEX, "APIERR_BADINDEX"},
    {APIERR_BADNAME, "APIERR_BADNAME"},
    {APIERR_BADPARS, "APIERR_BADPARS"},
    {APIERR_BADPOLY, "APIERR_BADPOLY"},
    {APIERR_BADDATABASE, "APIERR_BADDATABASE"},
    {APIERR_BADWINDOW, "APIERR_BADWINDOW"},
    {APIERR_BADKEYCODE, "APIERR_BADKEYCODE"},
    {APIERR_BADPLATFORMSIGN, "APIERR_BADPLATFORMSIGN"},
    {APIERR_BADPLANE, "APIERR_BADPLANE"},
    {APIERR_BADUSERID, "APIERR_BADUSERID"},
    {APIERR_NO3D, "APIERR_NO3D"},
    {APIERR_NOMORE, "APIERR_NOMORE"},
    {APIERR_NOPLAN, "APIERR_NOPLAN"},
    {APIERR_NOLIB, "APIERR_NOLIB"},
    {APIERR_NOLIBSECT, "APIERR_NOLIBSECT"},
    {APIERR_NOSEL, "APIERR_NOSEL"},
    {APIERR_NOTEDITABLE, "APIERR_NOTEDITABLE"},
    {APIERR_NOTSUBTYPEOF, "APIERR_NOTSUBTYPEOF"},
    {APIERR_NOTEQUALMAIN, "APIERR_NOTEQUALMAIN"},
    {APIERR_NOTEQUALREVISION, "APIERR_NOTEQUALREVISION"},
    {APIERR_NOUSERDATA, "APIERR_NOUSERDATA"},
    {APIERR_MOREUSER, "APIERR_MOREUSER"},
    {APIERR_LINKEXIST, "APIERR_LINKEXIST"},
    {APIERR_LINKNOTEXIST, "APIERR_LINKNOTEXIST"},
    {APIERR_WINDEXIST, "APIERR_WINDEXIST"},
    {APIERR_WINDNOTEXIST, "APIERR_WINDNOTEXIST"},
    {APIERR_UNDOEMPTY, "APIERR_UNDOEMPTY"},
    {APIERR_ATTREXIST, "APIERR_ATTREXIST"},
    {APIERR_DELETED, "APIERR_DELETED"},
    {APIERR_LOCKEDLAY, "APIERR_LOCKEDLAY"},
    {APIERR_HIDDENLAY, "APIERR_HIDDENLAY"},
    {APIERR_INVALFLOOR, "APIERR_INVALFLOOR"},
    {APIERR_NOTMINE, "APIERR_NOTMINE"},
    {APIERR_NOACCESSRIGHT, "APIERR_NOACCESSRIGHT"},
    {APIERR_MODULNOTINSTALLED, "APIERR_MODULNOTINSTALLED"},
    {APIERR_MODULCMDMINE, "APIERR_MODULCMDMINE"},
    {APIERR_MODULCMDNOTSUPPORTED, "APIERR_MODULCMDNOTSUPPORTED"},
    {APIERR_MODULCMDVERSNOTSUPPORTED, "APIERR_MODULCMDVERSNOTSUPPORTED"},
    {APIERR_NOMODULEDATA, "APIERR_NOMODULEDATA"},
    {APIERR_NOTINIT, "APIERR_NOTINIT"},
    {APIERR_NESTING, "APIERR_NESTING"},
    {APIERR_NOTSUPPORTED, "APIERR_NOTSUPPORTED"},
    {APIERR_REFUSEDCMD, "APIERR_REFUSEDCMD"},
    {APIERR_REFUSEDPAR, "APIERR_REFUSEDPAR"},
    {APIERR_MISSINGCODE, "APIERR_MISSINGCODE"},
};
// Adding or dropping a row stops the build until this number is changed too. It checks the count
// only, not that each code stands beside its own name.
static_assert(sizeof kNames / sizeof kNames[0] == 49, "the host documents 49 error names");

// Fewer rows than the name table: 49 names against 35 sentences, so 14 named codes, such as
// APIERR_UNDOEMPTY and APIERR_LINKEXIST, get the general "Unknown error." text. The order differs
// from the name table as well, so the two must be searched by code and never matched by position.
const CodeText kExplanations[] = {
    {APIERR_BADID, "The passed identifier is not a valid one, or valid, but not proper for the given operation."},
    {APIERR_BADINDEX, "The passed index is out of range."},
    {APIERR_BADNAME, "The passed name is not proper or not found in the existing list."},
    {APIERR_BADPARS, "The passed parameters are inconsistent."},
    {APIERR_DELETED, "Try to reference to a deleted, purged or not existent database item."},
    {APIERR_NOPLAN, "No open project. The operation cannot be executed without an open project."},
    {APIERR_NOLIB, "No library was loaded. The operation cannot be executed without a loaded library."},
    {APIERR_MEMFULL, "Insufficient memory."},
    {APIERR_BADPOLY, "The passed polygon cannot be interpreted."},
    {APIERR_GENERAL, "General error code."},
    {APIERR_CANCEL, "The operation has been canceled by the user, in case of a long process."},
    {APIERR_NOSEL, "No selection. The operation cannot be executed without any element selected."},
    {APIERR_ATTREXIST, "The attribute exists already."},
    {APIERR_NOTINIT, "The command needs initialization by an other API call."},
    {APIERR_NO3D, "There is no 3D information assigned to the passed element."},
    {APIERR_REFUSEDCMD, "The passed identifier is not subject of the operation."},
    {APIERR_REFUSEDPAR, "The command cannot be executed with the passed parameters."},
    {APIERR_BADWINDOW, "The command cannot be executed while the current window is the active one."},
    {APIERR_MOREUSER,
     "The user data cannot be assigned to the element, since no more free storage block avaliable."},
    {APIERR_NOUSERDATA, "Try to get user data assigned to an element, but no any."},
    {APIERR_NESTING, "The API function is not reentrant. Nesting occurred."},
    {APIERR_NOLIBSECT, "The requested LibPart section is not found."},
    {APIERR_NOTSUPPORTED,
     "The command is not supported by the server application. It is not environment dependent. The server "
     "application cannot execute the command generally."},
    {APIERR_NOTMINE, "The database item is not in the user's workspace."},
    {APIERR_LOCKEDLAY, "The referenced layer is locked."},
    {APIERR_HIDDENLAY, "The referenced layer is hidden."},
    {APIERR_WINDEXIST, "The window to be opened exists yet."},
    {APIERR_WINDNOTEXIST, "The referenced window does not exist."},
    {APIERR_BADDATABASE, "The command cannot be executed on the current database."},
    {APIERR_BADKEYCODE, "The key code cannot be found in the listing database."},
    {APIERR_BADPLANE, "The plane equation is incorrect."},
    {APIERR_BADUSERID, "The passed user ID (TeamWork client) is not valid."},
    {APIERR_NOTEDITABLE, "The referenced element is not editable by general."},
    {APIERR_NOMORE, "No more database item can be returned."},
    {APIERR_MISSINGCODE, "The function is not coded yet."},
};
// Kept apart from the count of names, since a new name may come without a sentence.
static_assert(sizeof kExplanations / sizeof kExplanations[0] == 35, "35 explanations");

// Null means that the code has no row; each caller supplies its own fallback, digits for a name
// and a fixed sentence for an explanation. The count must be that of the table passed, as the
// tables have no end mark.
const char* Find(const CodeText* table, std::size_t count, GSErrCode code) {
  for (std::size_t i = 0; i < count; ++i)
    if (table[i].code == code) return table[i].text;
  return nullptr;
}

// Eight hex digits and the terminator take 9 of the 16 bytes. The next unknown code overwrites the
// text, so a caller that needs two such names at once must copy the first.
char gUnknownName[16];     // AcadErrName's buffer for codes not in the table
// Separate from the buffer above, so that showing an error box does not change a name that someone
// still holds from AcadErrName.
char gUnknownBoxName[16];  // ShowHostApiError's own buffer

}  // namespace

// The result is never null and must not be freed: it points either to a literal in the table or to
// the shared buffer.
const char* AcadErrName(GSErrCode code) {
  if (const char* name = Find(kNames, sizeof kNames / sizeof kNames[0], code)) return name;
  // The cast makes a negative code print as its bit pattern: 0x1A gives "0000001A" and -1 gives
  // "FFFFFFFF".
  std::snprintf(gUnknownName, sizeof gUnknownName, "%08X", static_cast<unsigned>(code));
  return gUnknownName;
}

const char* HostApiErrorName(GSErrCode code) {
  // The excluded code skips the search and falls through to the digits, so it has a name in
  // AcadErrName but a number here.
  const char* name = code == APIERR_NOACCESSRIGHT ? nullptr : Find(kNames, sizeof kNames / sizeof kNames[0], code);
  if (name != nullptr) return name;
  std::snprintf(gUnknownBoxName, sizeof gUnknownBoxName, "%08X", static_cast<unsigned>(code));
  return gUnknownBoxName;
}

// Also never null, so the text can go straight into a message. Unlike the names it does not show
// the code, so an unknown code can be told only from HostApiErrorName.
const char* HostApiErrorExplanation(GSErrCode code) {
  const char* text = Find(kExplanations, sizeof kExplanations / sizeof kExplanations[0], code);
  return text != nullptr ? text : "Unknown error.";
}

}  // namespace kl
