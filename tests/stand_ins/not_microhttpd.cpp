// A shared library with none of libmicrohttpd's functions. The status
// server test puts it where its soname is looked for first.
extern "C" int vdoc_not_microhttpd() { return 0; }
