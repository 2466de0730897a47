// The Credential Manager's choice of how far a stored token travels.
#pragma once

#include <windows.h>

namespace api {

// The token belongs to this computer: it is kept for the local machine, never
// with enterprise persistence, which follows a roaming profile onto other
// computers. `allowed` is the most policy allows for generic credentials (as
// CredGetSessionTypes reports it); a narrower allowance wins. CRED_PERSIST_NONE
// means nothing may be saved at all.
DWORD token_persistence(DWORD allowed);

// The allowance for generic credentials on this computer and account.
DWORD allowed_generic_persistence();

}  // namespace api
