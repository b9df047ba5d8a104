// The executable of one converter: runs its main routine directly, with no
// emulated PC behind it.
int CELKIT_MAIN(int argc, char** argv);

int main(int argc, char** argv)
{
    return CELKIT_MAIN(argc, argv);
}
