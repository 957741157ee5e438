        .ORIG xFFFD
X       .FILL #1
X       .FILL #2
        .STRINGZ "ab"
        .FILL #3
        .END
