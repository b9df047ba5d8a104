/* hello_web: the smallest program, built as a module of the page with the
 * programs' own flags (bench/web.py builds it with emcc), so that a page
 * load to a module's start can be set beside celkit's. */
#include <stdio.h>

int main(void)
{
    puts("hello");
    return 0;
}
