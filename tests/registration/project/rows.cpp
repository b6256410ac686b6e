// Stands for a backend's row source; the registration test only configures.
