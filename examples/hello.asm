; Prints a greeting and halts.
        .ORIG x3000
        LEA R0, HELLO       ; address of the string
        PUTS
        HALT
HELLO   .STRINGZ "Hello, LC-3!\n"
        .END
