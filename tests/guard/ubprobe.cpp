// Overflows a signed integer and returns 0. In the sanitizer build undefined behaviour is
// fatal, so this program must end with an error there.
#include <climits>
#include <cstdio>

int main(int argc, char **)
{
    volatile int value = INT_MAX;
    const int sum = value + argc; // argc is at least 1
    std::printf("%d\n", sum);
    return 0;
}
