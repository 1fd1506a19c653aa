#pragma once
// The settings the options give every new page, after its security switches are set: the
// host's interface switches (flat scroll bars when Browser/UseFlatScrollBar is on), a reload
// when its security switches change (Browser.Security/UpdateOnChange) and requests that ask
// every cache on the way for a fresh copy (Browser.Security/PragmaNoCache).

class TEmbeddedWB;
class TWendlarixOptions;

void ApplyPageOptions(TEmbeddedWB* Page, TWendlarixOptions* Options);
