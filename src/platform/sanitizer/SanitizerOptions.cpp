// Linked into the programs of a sanitizer build only.
//
// The browser engine frees some of its own objects with a sized delete of
// another type, which AddressSanitizer reports when a page closes; the
// player and the command-line tool run without that one check so that a
// sanitizer build of them can run at all.
extern "C" const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
