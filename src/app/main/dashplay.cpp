#include <cstdio>

// The player window is not built yet. Until it is, say so plainly instead of
// opening something that looks like a player and does nothing.
int main()
{
    std::fputs("dashplay: the player window is not built yet; dashplay-cli offers the parts that exist "
               "(see README.md)\n",
               stderr);
    return 2;
}
