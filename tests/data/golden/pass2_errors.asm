        .ORIG x3000
        LD R0, NOWHERE
        .FILL NOWHERE
        BR FAR
        .BLKW #300 #0
FAR     HALT
        JSR FAR
        .END
